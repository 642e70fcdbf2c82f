#include "editor/efactfadehdl.h"

#include "tolv/ui_window.h"

efactfadehdl_t::efactfadehdl_t() = default;

void efactfadehdl_t::on_wcreate() { eprophdl_t::on_wcreate(); }

void efactfadehdl_t::on_wshow() { ui_handler_t::on_wshow(); }

bool efactfadehdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    return basehdl_t::handle(view, code, param);
}

bool efactfadehdl_t::set_row(u32 perception_row)
{
    row = perception_row;
    return true;
}

c_item_t* efactfadehdl_t::open(def_obj_t*, c_item_t*, u32) { return nullptr; }

efactfadehdl_t* efactfadehdl_t::of(const c_item_t* window)
{
    const ui_window_t* w = ui_window_of(window);
    return w ? dynamic_cast<efactfadehdl_t*>(w->get_handler()) : nullptr;
}

void efactfadehdl_t::show_row(u32, u32, u32) {}

void efactfadehdl_t::show_value(u32, f32) {}
