/*
 * Counts the remaining time down in handler(), which queues "quit" once the time is over and a
 * press has been noted; handle() just records the press, so early presses wait for the countdown.
 */
#include "ui/menus/mteaserhdl.h"

#include "module/base/host_table.h"

mteaserhdl_t::mteaserhdl_t() = default;

void mteaserhdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
    time_left = mteaser_time;
    quit_requested = 0;
    quitting = 0;
}

void mteaserhdl_t::handler()
{
    basehdl_t::handler();
    time_left -= host->sys_get_lastdelta();
    if (time_left < 0.0f && quit_requested && !quitting) {
        quitting = 1;
        host->cmd_execute("quit");
    }
}

bool mteaserhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool handled = basehdl_t::handle(view, code, param);
    if (code == ui_act_key_down || code == ui_act_mouse_down) quit_requested = 1;
    return handled;
}
