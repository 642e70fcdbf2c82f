// The toolkit's slider: an integer value in a range shown as a knob on a track, moved by
// dragging, by paging toward a click beside the knob and by the control keys; reports action 2
// with the value, and 5 and 6 around a drag.
#pragma once

#include "tolv/pml.h"
#include "tolv/ui_view.h"
#include "ui/toolkit/ui_button.h"

constexpr f32 ui_paging_period = 0.15f;   // s between paging steps
constexpr u32 ui_mark_slider_pml = 0x4;
constexpr u32 ui_mark_slider_margin = 0x8;

// The first record of the class's exposed values, for derived classes' chains.
const evalue_def_t* ui_slider_values();

class ui_slider_t : public ui_view_t {
public:
    bool built[6] = {};          // knob n, s, p, d; track n, d
    pml_buffer_t buffers[6];
    ui_rect_t knob_rect;         // bounds of the rendered knob (at position 0)
    ui_rect_t track_rect;        // bounds of the track, clipped to the area
    i32 travel = 0;              // pixels the knob can travel
    bool vertical = false;
    i32 min_value = 0;
    i32 max_value = 100;
    f32 position = 0.0f;         // 0 to 1 along the range
    bool dragging = false;
    bool laid_out = false;
    i32 shown_state = -1;
    bool paging = false;
    bool paging_down = false;    // toward min_value
    f32 paging_timer = 0.0f;     // s to the next step
    f32 paging_x = 0.0f;         // the pointer paging goes toward
    f32 paging_y = 0.0f;
    char s_pml[ui_pml_size];
    char n_pml[ui_pml_size];
    char p_pml[ui_pml_size];
    char d_pml[ui_pml_size];
    char n_background[ui_pml_size];
    char d_background[ui_pml_size];
    bool action_on_drag = false;
    u32 tick = 1;
    i32 margin = 0;

    ui_slider_t();
    const evalue_def_t* get_evalue_root() const override;
    const char* get_default_name() const override { return "slider"; }

    i32 get_value() const;
    i32 set_value(i32 value, bool notify);
    // One step of s toward the low or the high end, within the range.
    i32 stepped(bool toward_low, i32 s) const;
    // The knob's rectangle with the slider at a value, in view coordinates.
    ui_rect_t knob_at(f32 at_position) const;

    void handler() override;
    bool action(ui_view_t* source, i32 code, ui_act_param_t* param) override;
    bool handle_event(ui_event_t* event) override;
    void changed(u32 bits) override;
    void notify(i32 code) override;
    bool deposits() const override { return true; }
    void draw_view(ui_draw_list_t* list) override;

private:
    void follow(f32 x, f32 y);
    void page();
    void lay_out();
};
