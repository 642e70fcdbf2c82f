// Handler of the input-capture pop-up ("options_dlg"/"informer" from "/ui/minformer.esc");
// registered as "ui.handler.options.informer". It waits for the one input the controls tab is to
// bind: in key mode a key, a mouse button or a joystick button (reserved keys keep it open); in
// axis mode a joystick axis moved well past its rest position, with its direction. It hides
// itself once it has one; the opener then reads get_key or get_axis.
#pragma once

#include "ui/toolkit/toolkit.h"

constexpr u32 minformer_prompt_view = 1;     // the prompt; takes the window's input capture
constexpr const char* minformer_group = "options_dlg";
constexpr const char* minformer_name = "informer";
constexpr const char* minformer_layout = "/ui/minformer.esc";

// Input codes of a capture.
constexpr i32 minformer_mouse_code = 262;      // mouse button n is 262 + n (MOUSE1 the left one)
constexpr i32 minformer_joy_button_code = 280; // joystick button n is 280 + n
constexpr i32 minformer_axis_count = 16;       // axes of a joystick
constexpr i32 minformer_axis_cancelled = 16;   // get_axis after Escape in axis mode

class minformerhdl_t : public basehdl_t {
public:
    u8 axis_mode = 0;             // 0 capture a key or button, 1 capture a joystick axis
    u8 moved = 0;                 // axis mode: the stick has left its first rest position
    i32 captured_axis = -1;       // axis 0 to 15; -1 none yet, minformer_axis_cancelled after Escape
    i32 joystick = 0;             // the joystick read (i_joystick1 at the start of an axis capture)
    i32 axis_direction = 0;       // 1 positive, -1 negative, 0 the full range (a pedal)
    i32 captured_code = -1;       // the captured input code, -1 none
    f32 rest[minformer_axis_count] = {};   // the axis values taken as the rest position

    minformerhdl_t();
    // Key mode: waits for a key, mouse button or joystick button; the prompt names the joystick
    // only when i_joystick1 chooses one.
    void start_key_capture();
    // Axis mode on the joystick i_joystick1 chooses; its present axis values are the rest position.
    void start_axis_capture();
    // The captured axis (-1 none, minformer_axis_cancelled after Escape); writes its direction.
    i32 get_axis(i32* direction) const;
    // The captured input code, -1 none.
    i32 get_key() const;

    // Axis mode: watches the stick (see start_axis_capture).
    void handler() override;
    // Key mode: takes the first key up, mouse button up or joystick button that is not reserved.
    // Axis mode: Escape on the window cancels the capture.
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
    // View 1 takes the window's input capture.
    void on_wshow() override;

private:
    // The present axis values of the joystick, or null when the host has no such joystick.
    const f32* axes() const;
    void set_prompt(const char* text);
    // Ends the capture: view 1 lets the input go and the window hides.
    void finish();
};

// The informer handler of a window item; null when the item holds none.
minformerhdl_t* minformerhdl_of(c_item_t* window);
