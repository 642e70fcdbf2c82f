/*
 * Closes the warning window on its close button or a released Escape, after the base handler has
 * seen the event.
 */
#include "ui/menus/modes/muserwarnhdl.h"

muserwarnhdl_t::muserwarnhdl_t() = default;

void muserwarnhdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
    (void)set_close_id(userwarn_close_view);
}

bool muserwarnhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool base = basehdl_t::handle(view, code, param);
    if (!view) return false;
    const bool escape = code == ui_act_key_up && param && param->key.key == ui_key_escape;
    if (escape || (code == ui_act_activate && view->id == userwarn_close_view)) {
        (void)ui_whide(window_item);
        return true;
    }
    // For views other than id 0 the base's answer is dropped.
    return view->id == 0 ? base : false;
}
