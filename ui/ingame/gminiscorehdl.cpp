/*
 * Freezes the world while the mini game's score table shows, and turns its leave button into the
 * "exit" command.
 */
#include "ui/ingame/gminiscorehdl.h"

#include "module/base/host_table.h"
#include "ui/ingame/score_sheet.h"

gminiscorehdl_t::gminiscorehdl_t() = default;

void gminiscorehdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
    (void)set_accept_id(gminiscore_leave_view);
}

void gminiscorehdl_t::on_wshow()
{
    basehdl_t::on_wshow();
    (void)score_sheet_fill_minigame(window);
    freeze.hold(true);
}

void gminiscorehdl_t::on_whide()
{
    basehdl_t::on_whide();
    freeze.release();
}

bool gminiscorehdl_t::handle(ui_view_t* view, i32 action, ui_act_param_t* param)
{
    // The base handler runs first, and its answer stands for everything but the leave button.
    const bool handled = basehdl_t::handle(view, action, param);
    if (action == ui_act_activate && view && view->id == gminiscore_leave_view) {
        host->cmd_execute("exit");
        return true;
    }
    return handled;
}
