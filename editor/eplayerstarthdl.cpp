/*
 * Shows the bound record's name in an input line and writes accepted edits straight back. Closing
 * therefore only hides the window, with nothing left to commit. Escape goes through the close
 * button where there is one.
 */
#include "editor/eplayerstarthdl.h"

#include "editor/eprop_views.h"
#include "tolv/def_obj.h"
#include "ui/toolkit/toolkit.h"

eplayerstarthdl_t::eplayerstarthdl_t() = default;

void eplayerstarthdl_t::on_wcreate()
{
    eprophdl_t::on_wcreate();
    (void)set_accept_id(eplayerstart_close_view);
}

void eplayerstarthdl_t::on_wshow()
{
    ui_handler_t::on_wshow();
    if (!bound) return;
    eprop_set_input(eprop_view(this, eplayerstart_name_view), bound->get_dvalue("name", bound->get_name()));
}

bool eplayerstarthdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool base = basehdl_t::handle(view, code, param);
    if (!view) return base;
    if (eprop_escape(this, view, code, param)) {
        // Without a close button to press, Escape still hides the window directly.
        if (!eprop_press(this, eplayerstart_close_view)) (void)ui_whide(window_item);
        return true;
    }
    if (view->id == eplayerstart_name_view && eprop_name_line(bound, code, param)) return true;
    if (code == ui_act_activate && view->id == eplayerstart_close_view) {
        (void)ui_whide(window_item);
        return true;
    }
    return base;
}
