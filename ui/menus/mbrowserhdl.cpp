/*
 * Gives the browsing screens their view access and their way out. press_back goes through the back
 * button if the layout has one and otherwise calls go_back, which picks its target from the
 * bridge's mode and hands it to show_window; that tries existing windows before it inserts a new
 * one.
 */
#include "ui/menus/mbrowserhdl.h"

#include "module/base/host_table.h"
#include "module/module.h"

namespace {

// Shows the window of the group, inserted through the running bridge when it is missing.
void show_window(const char* group, const char* name, const char* layout)
{
    game_bridge_t* bridge = game_get_bridge();
    c_item_t* window = bridge ? bridge->find_window(group, name) : nullptr;
    // Without a bridge this is the one look-up left, so an existing window can still be shown with
    // no world running.
    if (!window) window = ui_wget(group, name);
    if (window) {
        (void)ui_wshow(window, 0);
        return;
    }
    if (!bridge) {
        host->error("[mbrowserhdl_t] no running world to show %s in", name);
        return;
    }
    (void)bridge->insert_window(group, name, 0, layout);
}

}  // namespace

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
    const game_bridge_t* bridge = game_get_bridge();
    // With no bridge the main menu is the target.
    if (bridge && bridge->mode == bridge_mode_editor) {
        (void)ui_whide(window_item);
        show_window("edit", "menu", "/ui/emain.esc");
        return;
    }
    show_window("menu", "main", "/ui/mmain.esc");
}
