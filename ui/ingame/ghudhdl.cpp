#include "ui/ingame/ghudhdl.h"

ghudhdl_t::ghudhdl_t() = default;

void ghudhdl_t::hide_crosshair()
{
    ui_view_t* crosshair = window && window->root ? window->root->find_component(ghud_crosshair_view, true) : nullptr;
    if (crosshair) crosshair->show(false);
}

bool ghudhdl_hide_crosshair_of(c_item_t* hud_window)
{
    const ui_window_t* w = ui_window_of(hud_window);
    auto* hud = w ? dynamic_cast<ghudhdl_t*>(w->get_handler()) : nullptr;
    if (!hud) return false;
    hud->hide_crosshair();
    return true;
}
