/*
 * Closes a one-button notice window when its button is activated or Escape is released, with
 * Escape turned into a press of that button.
 */
#include "ui/menus/minfohdl.h"

minfohdl_t::minfohdl_t() = default;

void minfohdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
    (void)set_accept_id(minfo_close_view);
}

bool minfohdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool handled = basehdl_t::handle(view, code, param);
    if (!view || !window) return false;
    if (code == ui_act_key_up && param && param->key.key == ui_key_escape && view->window == window) {
        ui_view_t* view_1 = window->root ? window->root->find_component(minfo_close_view, false) : nullptr;
        // Pressing the button sends Escape through the same path as a click; without it the window
        // is hidden directly.
        if (auto* close = dynamic_cast<ui_button_t*>(view_1)) close->press();
        else if (window_item) (void)ui_whide(window_item);
        return true;
    }
    if (view->id == 0) return handled;
    if (code == ui_act_activate && view->id == minfo_close_view) {
        if (window_item) (void)ui_whide(window_item);
        return true;
    }
    return false;
}
