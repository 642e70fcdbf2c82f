#include "ui/ingame/gscorehdl.h"

#include "tolv/ui_window.h"

gscorehdl_t::gscorehdl_t() = default;

void gscorehdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
}

void gscorehdl_t::on_wshow()
{
    basehdl_t::on_wshow();
}

void gscorehdl_t::on_whide()
{
    basehdl_t::on_whide();
}

bool gscorehdl_t::handle(ui_view_t* view, i32 action, ui_act_param_t* param)
{
    return basehdl_t::handle(view, action, param);
}

void gscorehdl_t::set_back_enabled(bool enabled)
{
    (void)enabled;
}

gscorehdl_t* gscorehdl_of(c_item_t* window_item)
{
    const ui_window_t* w = ui_window_of(window_item);
    return w ? dynamic_cast<gscorehdl_t*>(w->get_handler()) : nullptr;
}
