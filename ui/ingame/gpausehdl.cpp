/*
 * Freezes the world from show to hide.
 */
#include "ui/ingame/gpausehdl.h"

#include "tolv/ui_window.h"

gpausehdl_t::gpausehdl_t() = default;

void gpausehdl_t::on_wshow()
{
    basehdl_t::on_wshow();
    freeze.hold(false);
}

void gpausehdl_t::on_whide()
{
    basehdl_t::on_whide();
    freeze.release();
}

bool gpausehdl_t::handle(ui_view_t* view, i32 action, ui_act_param_t* param)
{
    // Tested before the base handler, which never sees this release; it counts as handled even
    // with no window item to hide.
    if (action == ui_act_key_up && param && param->key.key == gpause_key) {
        if (window_item) (void)ui_whide(window_item);
        return true;
    }
    return basehdl_t::handle(view, action, param);
}
