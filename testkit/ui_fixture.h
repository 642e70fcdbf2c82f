// Test harness of the UI: a clean host with a window opened from a small layout script, a
// pointer and a keyboard that feed the window system, frames, and the recorded draws.
#pragma once

#include <string>

#include "testkit/entity_class.h"
#include "testkit/testkit.h"
#include "tolv/entity_reg.h"
#include "tolv/ui_draw.h"
#include "tolv/ui_view.h"
#include "tolv/ui_window.h"

class ui_fixture_t : public host_fixture_t {
protected:
    void SetUp() override;
    void TearDown() override;   // removes every window; the script loader goes

    // Writes the layout (its handler's entity first) to "/ui/<name>.esc" and inserts it as a
    // visible window of the group on the layer; the window or null.
    ui_window_t* open_window(const std::string& layout, const char* group = "game", const char* name = "t",
                             i32 layer = 0);
    // The pointer: moves (nothing held), presses, releases, clicks where it is moved to, drags.
    static void mouse(u32 type, f32 x, f32 y, u8 buttons = ui_mouse_first);
    static void click(f32 x, f32 y, u8 buttons = ui_mouse_first);
    static void drag(f32 from_x, f32 from_y, f32 to_x, f32 to_y, u8 buttons = ui_mouse_first);
    // The keyboard: one key down, or down and up; typing sends each character as a key press.
    static void key(u32 type, u16 code, u8 modifiers = 0, u32 character = 0);
    static void tap(u16 code, u8 modifiers = 0);
    static void type(const std::string& text);
    // Runs the window system's frames.
    static void frames(int n = 1);
    // Draws a frame into the fixture's list and returns the glyphs one view drew, lines apart
    // by '\n'.
    std::string drawn(u32 view_id);

    ui_draw_list_t draws;   // the last frame's drawing
    i32 script_loader = 0;  // the .esc loader's handle
};
