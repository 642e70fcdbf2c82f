/*
 * Lets property dialogs find, fill and read their views. A result of eprop_view can go straight to
 * a setter: a null view, or for the typed setters one of another class, is skipped without error.
 * The name helpers check text and store it in two separate actions.
 */
#include "editor/eprop_views.h"

#include <cmath>
#include <cstring>

#include "tolv/def_obj.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/toolkit.h"

ui_view_t* eprop_view(const basehdl_t* hdl, u32 view_id)
{
    return hdl && hdl->window && hdl->window->root ? hdl->window->root->find_component(view_id, false) : nullptr;
}

void eprop_set_value(ui_view_t* view, const char* text)
{
    if (view) (void)view->set_value("value", text ? text : "");
}

void eprop_set_input(ui_view_t* view, const char* text)
{
    if (auto* line = dynamic_cast<ui_inputline_t*>(view)) line->set_text(text ? text : "", false);
}

void eprop_set_checked(ui_view_t* view, bool on)
{
    if (auto* button = dynamic_cast<ui_button_t*>(view)) (void)button->set_checked(on);
}

void eprop_set_range(ui_view_t* view, i32 low, i32 high)
{
    if (auto* slider = dynamic_cast<ui_slider_t*>(view)) {
        slider->min_value = low;
        slider->max_value = high;
    }
}

void eprop_place_slider(ui_view_t* view, i32 value)
{
    auto* slider = dynamic_cast<ui_slider_t*>(view);
    if (!slider) return;
    // The ends may be reversed: with min 10 and max 0, low is 0 and high 10, so 12 is placed at
    // 10.
    const i32 low = slider->min_value < slider->max_value ? slider->min_value : slider->max_value;
    const i32 high = slider->min_value < slider->max_value ? slider->max_value : slider->min_value;
    (void)slider->set_value(value < low ? low : (value > high ? high : value), false);
}

bool eprop_press(basehdl_t* hdl, u32 view_id)
{
    auto* button = dynamic_cast<ui_button_t*>(eprop_view(hdl, view_id));
    if (!button) return false;
    // The earlier state is put back, not simply cleared, so a handler already muted stays muted
    // after the press.
    const bool was_muted = hdl->mute;
    hdl->mute = true;
    button->press();
    hdl->mute = was_muted;
    return true;
}

bool eprop_escape(const basehdl_t* hdl, const ui_view_t* view, i32 code, const ui_act_param_t* param)
{
    return code == ui_act_key_up && param && param->key.key == ui_key_escape && view && hdl && view->window == hdl->window;
}

bool eprop_name_text(const char* text)
{
    // Null and empty text pass, so a name can be cleared; "start_1" passes, "start 1" does not.
    for (const char* c = text ? text : ""; *c; ++c) {
        const bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
        const bool digit = *c >= '0' && *c <= '9';
        if (!letter && !digit && *c != '_') return false;
    }
    return true;
}

bool eprop_name_line(def_obj_t* bound, i32 code, ui_act_param_t* param)
{
    if (!param) return false;
    // Validation only sets the verdict; the record is written on the text-changed action.
    if (code == ui_act_validate) {
        param->text.accept = eprop_name_text(param->text.text);
        return true;
    }
    if (code == ui_act_text_changed) {
        if (bound) (void)bound->set_value("name", param->text.text ? param->text.text : "");
        return true;
    }
    return false;
}

bool eprop_quote_free(const char* text)
{
    return !text || !std::strchr(text, '"');
}

// Expects low <= high; NaN fails the first comparison and gives low.
i32 eprop_round_within(f32 value, i32 low, i32 high)
{
    // Compared as reals first: a huge or non-finite value from a file lands at an end, never in
    // a conversion that overflows.
    if (!(value >= static_cast<f32>(low))) return low;
    if (value >= static_cast<f32>(high)) return high;
    // Halves round away from zero: 2.5 gives 3, -2.5 gives -3.
    const i32 n = static_cast<i32>(std::lround(value));
    return n < low ? low : (n > high ? high : n);
}
