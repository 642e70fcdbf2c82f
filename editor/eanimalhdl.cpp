#include "editor/eanimalhdl.h"

#include "tolv/ui_window.h"

eanimalhdl_t::eanimalhdl_t() = default;

void eanimalhdl_t::handler() { basehdl_t::handler(); }

bool eanimalhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    return basehdl_t::handle(view, code, param);
}

void eanimalhdl_t::on_wcreate() { eprophdl_t::on_wcreate(); }

void eanimalhdl_t::on_wdestroy() { eprophdl_t::on_wdestroy(); }

void eanimalhdl_t::on_wshow() { ui_handler_t::on_wshow(); }

void eanimalhdl_t::on_whide()
{
    if (!script_open) eprophdl_t::on_whide();
}

void eanimalhdl_t::show_hint(const char* text) { basehdl_t::show_hint(text); }

bool eanimalhdl_t::open_script_editor() { return false; }

bool eanimalhdl_t::return_from_script(c_item_t*) { return false; }

void eanimalhdl_t::show_factors() {}

eanimalhdl_t* eanimalhdl_t::of(const c_item_t* window)
{
    const ui_window_t* w = ui_window_of(window);
    return w ? dynamic_cast<eanimalhdl_t*>(w->get_handler()) : nullptr;
}
