/*
 * Asks a yes-or-no question with a time limit. Showing the window resets the state, handler()
 * counts down each frame and hides the window when time is up, and handle() hides it on an answer;
 * the result stays in keep for the opener to read after the hide.
 */
#include "ui/ingame/mconfirmhdl.h"

#include "module/base/checked_format.h"
#include "module/base/host_table.h"
#include "tolv/ui_window.h"

mconfirmhdl_t::mconfirmhdl_t() = default;

void mconfirmhdl_t::on_wshow()
{
    basehdl_t::on_wshow();
    // Reset on each show, so a reused window does not carry over an earlier answer.
    seconds_left = mconfirm_seconds;
    keep = 0;
}

void mconfirmhdl_t::handler()
{
    basehdl_t::handler();
    seconds_left -= host->sys_get_lastdelta();
    if (seconds_left <= 0.0f) {
        // Nobody answered: the opener finds keep 0 and puts the old display mode back.
        if (window_item) (void)ui_whide(window_item);
        return;
    }
    // The translation is a format that takes the seconds as a real number.
    char text[256];
    (void)checked_format(text, sizeof text, "@@mm_confirmchanges@@", {static_cast<double>(seconds_left)});
    ui_view_t* countdown = window ? window->find_view(mconfirm_countdown_view) : nullptr;
    if (countdown && !countdown->set_value("value", text)) (void)countdown->set_value("text", text);
}

bool mconfirmhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool answer = basehdl_t::handle(view, code, param);
    if (code != ui_act_activate || !view) return answer;
    // Set before the window is hidden, because the opener reads keep once it is gone.
    if (view->id == mconfirm_keep_view) keep = 1;
    else if (view->id != mconfirm_revert_view) return answer;
    if (window_item) (void)ui_whide(window_item);
    return true;
}

mconfirmhdl_t* mconfirmhdl_of(c_item_t* window)
{
    const ui_window_t* w = ui_window_of(window);
    return w ? dynamic_cast<mconfirmhdl_t*>(w->get_handler()) : nullptr;
}
