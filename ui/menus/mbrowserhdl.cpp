#include "ui/menus/mbrowserhdl.h"

#include "module/base/host_table.h"
#include "module/module.h"
#include "ui/menus/menu_window.h"

void mbrowserhdl_t::on_wdestroy()
{
    basehdl_t::on_wdestroy();
    defs.clear();
}

ui_view_t* mbrowserhdl_t::view_of(u32 view_id) const
{
    return window && window->root ? window->root->find_component(view_id, false) : nullptr;
}

void mbrowserhdl_t::set_view_text(u32 view_id, const char* text) const
{
    ui_view_t* view = view_of(view_id);
    if (view && !view->set_value("value", text)) (void)view->set_value("text", text);
}

void mbrowserhdl_t::press_back()
{
    if (auto* back = dynamic_cast<ui_button_t*>(view_of(mbrowser_back_view))) back->press();
    else go_back();
}

void mbrowserhdl_t::go_back()
{
    menu_go_back("mbrowserhdl_t", window_item);
}
