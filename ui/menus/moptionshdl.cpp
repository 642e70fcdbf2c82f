#include "ui/menus/moptionshdl.h"

#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/c_item.h"
#include "tolv/console.h"
#include "tolv/ui_window.h"

namespace {

// The tab windows, in tab order.
struct tab_window_t {
    const char* name;     // window name in tab_group
    const char* layout;   // layout script
};
constexpr tab_window_t tab_windows[moptions_tab_count] = {
    {"graphics", "/ui/mgraphics.esc"},
    {"sound", "/ui/msound.esc"},
    {"controls", "/ui/mcontrols.esc"},
};
constexpr const char* tab_group = "menu_tab";
constexpr i32 tab_layer = 0;

constexpr const char* config_path = "/config.cfg";

// The first character of g_ui_map's value (0 when the variable is missing): whether the menu
// scene draws its 3D map behind the menus.
u8 ui_map_first_char()
{
    const cvar_t* var = host->cvar_get("g_ui_map");
    const char* text = var ? cvar_t::get_value(var) : nullptr;
    return text ? static_cast<u8>(text[0]) : 0;
}

// Shows a window of the bridge's level, the one the window system holds under the name when the
// bridge lists none, else inserts it (shown) from its layout.
void show_window(game_bridge_t* bridge, const char* group, const char* name, i32 layer, const char* layout)
{
    c_item_t* item = bridge->find_window(group, name);
    if (!item) item = ui_wget(group, name);
    if (item) (void)ui_wshow(item, 0);
    else if (!bridge->insert_window(group, name, layer, layout))
        host->error("[moptionshdl_t] cannot open the window %s/%s (%s)", group, name, layout);
}

}  // namespace

moptionshdl_t::moptionshdl_t() = default;

optionstabhdl_t* moptionshdl_t::tab(i32 index) const
{
    if (index < 0 || index >= moptions_tab_count) return nullptr;
    const ui_window_t* w = ui_window_of(tabs[index]);
    return w ? dynamic_cast<optionstabhdl_t*>(w->get_handler()) : nullptr;
}

void moptionshdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
    (void)set_accept_id(moptions_ok_view);
    (void)set_close_id(moptions_back_view);
    release_tabs();
    game_bridge_t* bridge = game_get_bridge();
    for (i32 i = 0; i < moptions_tab_count; ++i) {
        const tab_window_t& t = tab_windows[i];
        // A tab window left by an earlier options window of the level is taken over.
        c_item_t* item = ui_wget(tab_group, t.name);
        if (!item)
            item = bridge ? bridge->insert_window(tab_group, t.name, tab_layer, t.layout)
                          : ui_winsert(tab_group, t.name, tab_layer, t.layout, true);
        if (!item) {
            host->error("[moptionshdl_t] cannot open the options tab %s (%s)", t.name, t.layout);
            continue;
        }
        host->ci_inc_refs(item);   // dropped by on_wdestroy
        tabs[i] = item;
        if (!tab(i)) host->error("[moptionshdl_t] the window %s/%s holds no options tab", tab_group, t.name);
    }
    current_tab = -1;
    apply = 0;
    apply_requested = 0;
}

void moptionshdl_t::on_wdestroy()
{
    release_tabs();
    basehdl_t::on_wdestroy();
}

void moptionshdl_t::release_tabs()
{
    for (c_item_t*& item : tabs) {
        if (item) host->ci_dec_refs(item);
        item = nullptr;
    }
}

void moptionshdl_t::on_wshow()
{
    basehdl_t::on_wshow();
    // A fresh opening starts with nothing requested, whatever closed the menu last time.
    apply = 0;
    apply_requested = 0;
    for (i32 i = 0; i < moptions_tab_count; ++i)
        if (optionstabhdl_t* t = tab(i)) t->load_options(options_load_current);
    if (current_tab >= 0) {
        if (tabs[current_tab]) (void)ui_wshow(tabs[current_tab], 0);
    } else {
        // The first opening shows the graphics tab, as if its button were pressed, silently.
        const bool was_muted = mute;
        mute = true;
        auto* button = window ? dynamic_cast<ui_button_t*>(window->find_view(moptions_tab_view)) : nullptr;
        if (button) {
            button->press();
        } else {
            host->warning("[moptionshdl_t] the options layout has no tab button %u", moptions_tab_view);
            current_tab = moptions_graphics_tab;
            if (tabs[current_tab]) (void)ui_wshow(tabs[current_tab], 0);
        }
        mute = was_muted;
    }
    ui_map_first = ui_map_first_char();
}

bool moptionshdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool answer = basehdl_t::handle(view, code, param);
    if (!view) return answer;
    // Escape released on the frame itself is Back, as it is in every tab.
    if (code == ui_act_key_up && param && param->key.key == ui_key_escape && view->window == window) {
        press_back();
        return true;
    }
    if (view->id == 0) return answer;
    if (code != ui_act_activate) return false;
    const u32 id = view->id;
    if (id == moptions_ok_view) {
        apply_requested = 1;
        return true;
    }
    if (id == moptions_back_view) {
        apply = 0;
        if (window_item) (void)ui_whide(window_item);
        return true;
    }
    if (id == moptions_defaults_view) {
        if (optionstabhdl_t* t = tab(current_tab)) t->load_options(options_load_defaults);
        return true;
    }
    if (id >= moptions_tab_view && id < moptions_tab_view + moptions_tab_count) {
        current_tab = static_cast<i32>(id - moptions_tab_view);
        if (tabs[current_tab]) (void)ui_wshow(tabs[current_tab], 0);
        return true;
    }
    return false;
}

// OK is answered here, a frame after the press: every tab is asked in order; one that declines
// makes every tab reload and keeps the menu open, one that is not ready yet makes the next frame
// ask again, and when all are ready the menu closes and applies.
void moptionshdl_t::handler()
{
    basehdl_t::handler();
    if (!apply_requested) return;
    apply = 1;
    for (i32 i = 0; i < moptions_tab_count; ++i) {
        optionstabhdl_t* t = tab(i);
        const i32 answer = t ? t->confirm_options() : options_confirm_ready;
        if (answer == options_confirm_declined) {
            for (i32 j = 0; j < moptions_tab_count; ++j)
                if (optionstabhdl_t* other = tab(j)) other->load_options(options_load_current);
            apply = 0;
            apply_requested = 0;
            return;
        }
        if (answer != options_confirm_ready) apply = 0;
    }
    if (!apply) return;
    apply_requested = 0;
    if (window_item) (void)ui_whide(window_item);
}

void moptionshdl_t::on_whide()
{
    basehdl_t::on_whide();
    const bool applying = apply != 0;
    apply = 0;
    apply_requested = 0;
    for (i32 i = 0; i < moptions_tab_count; ++i) {
        optionstabhdl_t* t = tab(i);
        if (!t) continue;
        if (applying) t->apply_options();
        else t->revert_options();
    }
    // The configuration is stored only once every tab accepted; the host reports a failed write.
    if (applying) (void)host->process_store_cfg(config_path);
    if (current_tab >= 0 && tabs[current_tab]) (void)ui_whide(tabs[current_tab]);
    return_from_options();
}

// Back to where the menu was opened from: the main menu in the menu scene (or a restart of the
// scene when its 3D background was switched), the editor's window in the editor's world, the HUD
// in a hunt. While the level's windows are being removed nothing opens.
void moptionshdl_t::return_from_options()
{
    game_bridge_t* bridge = game_get_bridge();
    if (!bridge || bridge->closing_windows) return;
    if (bridge->mode == bridge_mode_scene) {
        if (ui_map_first_char() != ui_map_first) {
            host->cmd_execute("menu");
            return;
        }
        show_window(bridge, "menu", "main", 0, "/ui/mmain.esc");
        return;
    }
    if (bridge->mode == bridge_mode_editor) {
        if (c_item_t* editor = bridge->find_window("edit", "menu")) (void)ui_wshow(editor, 0);
        return;
    }
    if (c_item_t* hud = bridge->find_window("game", "hud")) {
        (void)ui_wshow(hud, 0);
        return;
    }
    if (!bridge->get_hud(true)) host->error("[moptionshdl_t] cannot open the window game/hud (/ui/ghud.esc)");
}

void moptionshdl_t::press_back()
{
    ui_view_t* view = window ? window->find_view(moptions_back_view) : nullptr;
    if (auto* button = dynamic_cast<ui_button_t*>(view)) {
        button->press();
        return;
    }
    // A layout without its Back button still closes as Back would.
    apply = 0;
    if (window_item) (void)ui_whide(window_item);
}
