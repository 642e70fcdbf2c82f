/*
 * Passes a tab's Escape and hints to the options menu, which is looked up anew each time.
 */
#include "ui/toolkit/optionstabhdl.h"

#include "tolv/ui_window.h"
#include "ui/toolkit/options_frame.h"

optionstabhdl_t::optionstabhdl_t() = default;

bool optionstabhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    (void)basehdl_t::handle(view, code, param);
    // The base's answer is dropped, so only Escape can give true.
    if (code != ui_act_key_up || !param || param->key.key != ui_key_escape) return false;
    if (!view || !window || view->window != window) return false;
    if (options_frame_t* frame = options_frame_of(ui_wget(options_menu_group, options_menu_name))) frame->press_back();
    return true;
}

void optionstabhdl_t::show_hint(const char* text)
{
    const ui_window_t* menu = ui_window_of(ui_wget(options_menu_group, options_menu_name));
    auto* frame = menu ? dynamic_cast<basehdl_t*>(menu->get_handler()) : nullptr;
    // Forwarding to itself would call this method again without end.
    if (frame && frame != this) frame->show_hint(text);
}
