#include "editor/eweaponscopehdl.h"

#include "tolv/ui_window.h"

eweaponscopehdl_t::eweaponscopehdl_t() : chosen_scope{} {}

void eweaponscopehdl_t::on_wcreate() { eprophdl_t::on_wcreate(); }

void eweaponscopehdl_t::on_wshow() { ui_handler_t::on_wshow(); }

bool eweaponscopehdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    return basehdl_t::handle(view, code, param);
}

void eweaponscopehdl_t::show_hint(const char*) {}

eweaponscopehdl_t* eweaponscopehdl_t::of(const c_item_t* window)
{
    const ui_window_t* w = ui_window_of(window);
    return w ? dynamic_cast<eweaponscopehdl_t*>(w->get_handler()) : nullptr;
}
