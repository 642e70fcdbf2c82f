/*
 * Opens, leaves and refreshes menu screens. The gear and back functions choose a window and pass
 * it to menu_show_window, which reuses an existing one before inserting another. Deleting a file
 * takes two steps: menu_ask_delete opens the message box and sets the caller's flag, then
 * menu_poll_delete is called with the same path and flag until it returns something other than
 * waiting.
 */
#include "ui/menus/menu_window.h"

#include "module/base/checked_format.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "ui/menus/gear/meq_camoshdl.h"
#include "ui/menus/gear/meq_itemshdl.h"
#include "ui/menus/gear/meq_weaponshdl.h"

namespace {

constexpr u32 menu_question_size = 512;   // a formatted delete question, terminator included

}  // namespace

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
        // Stored before the window is shown, so that whatever the showing runs already finds this
        // caller's code.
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

void menu_ask_delete(const char* caption, const char* question, const char* path, bool* pending)
{
    char text[menu_question_size];
    (void)checked_format(text, sizeof text, question, {path});
    game_messagebox(caption, text, 4, 1, 0);
    *pending = true;
}

menu_delete_t menu_poll_delete(basehdl_t* screen, const char* path, bool* pending)
{
    const u32 result = game_messagebox_result();
    // The first button's bit decides before anything else: a result holding it means Yes, one
    // exactly equal to box_open keeps the question waiting, and every other value ends it with the
    // file kept.
    if (!(result & box_first)) {
        if (result == box_open) return menu_delete_t::waiting;
        *pending = false;
        return menu_delete_t::kept;
    }
    *pending = false;
    // The flag is already cleared at this point, so a failed delete is reported once and not tried
    // again by the next poll.
    if (host->vfs_unlink(path) != 0) {
        screen->error("Cannot delete file %s (%s)", path, last_error_text());
        return menu_delete_t::kept;
    }
    // Hiding and showing again rebuilds the list from the folder.
    c_item_t* self = screen->window_item;
    // Read before the hiding, so that the window comes back with the flags it had while shown.
    const u32 flags = screen->window ? screen->window->show_flags : 0;
    (void)ui_whide(self);
    (void)ui_wshow(self, flags);
    return menu_delete_t::deleted;
}
