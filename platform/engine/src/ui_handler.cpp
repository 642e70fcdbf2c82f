// The window handler's defaults: it handles no action and ignores the window's life events.
#include "tolv/ui_view.h"

bool ui_handler_t::handle(ui_view_t*, i32, ui_act_param_t*)
{
    return false;
}

void ui_handler_t::on_wcreate() {}
void ui_handler_t::on_wdestroy() {}
void ui_handler_t::on_wshow() {}
void ui_handler_t::on_whide() {}
void ui_handler_t::on_wfocus() {}
void ui_handler_t::on_wunfocus() {}
void ui_handler_t::pre_wdraw() {}
