#include "ui/ingame/minformerhdl.h"

#include <cmath>
#include <cstdlib>

#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/console.h"
#include "tolv/inp_types.h"
#include "tolv/ui_window.h"

namespace {

constexpr f32 jitter = 0.01f;       // an axis that moves less than this has not been touched
constexpr f32 travel = 0.5f;        // an axis moved this far from rest is the one chosen
constexpr f32 pedal_rest = 0.3f;    // an axis resting above this and pushed down is a pedal

i32 joystick_choice()
{
    const char* value = cvar_t::get_value(host->cvar_get("i_joystick1"));
    return value ? static_cast<i32>(std::strtol(value, nullptr, 10)) : 0;
}

i32 lowest_bit(u32 bits)
{
    for (i32 n = 0; n < 32; ++n)
        if (bits & (1u << n)) return n;
    return -1;
}

// The mouse code of the UI's button bits: the left button is MOUSE1, the right one MOUSE2 and
// the middle one MOUSE3, as the host numbers them; further bits count on from there.
i32 mouse_code(u8 buttons)
{
    if (buttons & ui_mouse_first) return minformer_mouse_code;
    if (buttons & ui_mouse_second) return minformer_mouse_code + 1;
    if (buttons & ui_mouse_third) return minformer_mouse_code + 2;
    const i32 bit = lowest_bit(buttons);
    return bit < 0 ? -1 : minformer_mouse_code + bit;
}

}  // namespace

minformerhdl_t::minformerhdl_t() = default;

void minformerhdl_t::set_prompt(const char* text)
{
    ui_view_t* view = window ? window->find_view(minformer_prompt_view) : nullptr;
    if (view && !view->set_value("value", text)) (void)view->set_value("text", text);
}

void minformerhdl_t::start_key_capture()
{
    axis_mode = 0;
    moved = 0;
    joystick = 0;
    captured_axis = -1;
    captured_code = -1;
    set_prompt(joystick_choice() >= 1 ? "@@mm_presskeymousejoy@@" : "@@mm_presskeymouse@@");
}

void minformerhdl_t::start_axis_capture()
{
    axis_mode = 1;
    moved = 0;
    joystick = joystick_choice();
    captured_axis = -1;
    axis_direction = 1;
    captured_code = -1;
    set_prompt("@@mm_movejoydesired@@");
    const f32* now = axes();
    for (i32 i = 0; i < minformer_axis_count; ++i) rest[i] = now ? now[i] : 0.0f;
}

i32 minformerhdl_t::get_axis(i32* direction) const
{
    if (direction) *direction = axis_direction;
    return captured_axis;
}

i32 minformerhdl_t::get_key() const
{
    return captured_code;
}

const f32* minformerhdl_t::axes() const
{
    const inp_trigger_t* record = host->_inp_get_trigger_code(inp_joystick_code + joystick);
    return record ? record->axes : nullptr;
}

void minformerhdl_t::finish()
{
    if (!window) return;
    if (ui_view_t* prompt = window->find_view(minformer_prompt_view)) window->capture_events(prompt, false, false);
    if (window_item) (void)ui_whide(window_item);
}

void minformerhdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
}

void minformerhdl_t::on_wshow()
{
    basehdl_t::on_wshow();
    if (!window) return;
    if (ui_view_t* prompt = window->find_view(minformer_prompt_view)) window->capture_events(prompt, true, false);
}

void minformerhdl_t::handler()
{
    basehdl_t::handler();
    if (!axis_mode || captured_axis != -1) return;
    const f32* now = axes();
    if (!now) return;
    if (!moved) {
        // Jitter of a resting stick starts nothing; the first real movement takes the place the
        // stick has now as its rest, so that a later, deliberate push is measured from there.
        for (i32 i = 0; i < minformer_axis_count; ++i) {
            if (std::fabs(now[i] - rest[i]) > jitter) {
                for (i32 j = 0; j < minformer_axis_count; ++j) rest[j] = now[j];
                moved = 1;
                return;
            }
        }
        return;
    }
    for (i32 i = 0; i < minformer_axis_count; ++i) {
        if (std::fabs(now[i] - rest[i]) <= travel) continue;
        captured_axis = i;
        // A pedal resting at its top and pushed down uses its whole range.
        axis_direction = rest[i] <= now[i] ? 1 : rest[i] <= pedal_rest ? -1 : 0;
        finish();
        return;
    }
}

bool minformerhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool answer = basehdl_t::handle(view, code, param);
    (void)answer;
    if (axis_mode) {
        if (code == ui_act_key_up && param && param->key.key == ui_key_escape && view && view->window == window) {
            captured_axis = minformer_axis_cancelled;
            finish();
        }
        return false;
    }
    if (!param) return false;
    i32 input = -1;
    if (code == ui_act_mouse_up) input = mouse_code(param->mouse.buttons);
    else if (code == ui_act_key_up) input = param->key.key;
    else if (code == ui_act_joy_button) {
        const i32 bit = lowest_bit(param->joy.buttons);
        input = bit < 0 ? -1 : minformer_joy_button_code + bit;
    } else return false;
    if (input < 0) return false;
    if (game_is_reserved_key(input)) {
        play_close();   // the pop-up stays open for another key
        return true;
    }
    captured_code = input;
    finish();
    return true;
}

minformerhdl_t* minformerhdl_of(c_item_t* window)
{
    const ui_window_t* w = ui_window_of(window);
    return w ? dynamic_cast<minformerhdl_t*>(w->get_handler()) : nullptr;
}
