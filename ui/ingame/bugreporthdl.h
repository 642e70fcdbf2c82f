// Handler of the bug report window of a hunt; registered as "ui.handler.system.bugreport"
// ("/ui/system/bugreport.esc"). A tester describes a problem where the hunter stands; the report
// is appended to the area's "bugs-<area>.vex" as a marker entity in the text format of map
// sources, so that it can be loaded beside the map. Outside a hunt the window closes at once.
#pragma once

#include "tolv/vmath.h"
#include "ui/toolkit/toolkit.h"

// View ids of "/ui/system/bugreport.esc".
constexpr u32 bugreport_position_view = 20;   // "Problem at position < x y z >"
constexpr u32 bugreport_text_view = 21;       // the description: one input line
constexpr u32 bugreport_ok_button = 100;      // writes the report and closes
constexpr u32 bugreport_cancel_button = 101;  // closes without writing

constexpr size_t bugreport_block_size = 1024;   // one report's entity block; a longer text is cut

class bugreporthdl_t : public basehdl_t {
public:
    vec3 position{0.0f, 0.0f, 0.0f};   // world units: where the hunter stood when the window opened
    i32 saved_pointer = -1;            // the pointer slot shown before the window, given back on hide

    bugreporthdl_t();

    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wshow() override;
    void on_whide() override;

    // Appends the report with the description to the current area's report file, the header
    // first when the file is new. False, reported, when the file cannot be opened or written.
    bool write_report(const char* text);
};
