#include "ui/menus/menu_window.h"

#include "module/base/host_table.h"
#include "module/module.h"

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
