#include "ui/menus/menu_window.h"

#include "module/base/host_table.h"
#include "module/module.h"
#include "ui/menus/gear/meq_camoshdl.h"
#include "ui/menus/gear/meq_itemshdl.h"
#include "ui/menus/gear/meq_weaponshdl.h"

c_item_t* menu_show_window(const char* who, const char* group, const char* name, const char* layout, i32 layer,
                           u32 flags)
{
    game_bridge_t* bridge = game_get_bridge();
    c_item_t* window = bridge ? bridge->find_window(group, name) : nullptr;
    if (!window) window = ui_wget(group, name);
    if (window) {
        (void)ui_wshow(window, flags);
        return window;
    }
    if (!bridge) {
        host->error("[%s] no running world to show %s in", who, name);
        return nullptr;
    }
    window = bridge->insert_window(group, name, layer, layout, flags);
    if (!window) host->error("[%s] cannot open the window %s/%s (%s)", who, group, name, layout);
    return window;
}

void menu_open_gear(const char* who, menu_gear_t gear, i32 return_code)
{
    switch (gear) {
    case menu_gear_t::weapons:
        meq_weaponshdl_t::return_code = return_code;
        (void)menu_show_window(who, "menu", "eq_weapons", "/ui/meq_weapons.esc");
        break;
    case menu_gear_t::items:
        meq_itemshdl_t::return_code = return_code;
        (void)menu_show_window(who, "menu", "eq_items", "/ui/meq_items.esc");
        break;
    case menu_gear_t::camos:
        meq_camoshdl_t::return_code = return_code;
        (void)menu_show_window(who, "menu", "eq_camos", "/ui/meq_camos.esc");
        break;
    }
}

void menu_go_back(const char* who, c_item_t* window)
{
    const game_bridge_t* bridge = game_get_bridge();
    if (bridge && bridge->mode == bridge_mode_editor) {
        (void)ui_whide(window);
        (void)menu_show_window(who, "edit", "menu", "/ui/emain.esc");
        return;
    }
    (void)menu_show_window(who, "menu", "main", "/ui/mmain.esc");
}
