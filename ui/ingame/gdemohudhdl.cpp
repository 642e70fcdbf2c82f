/*
 * Runs the menu of a shown world through set_menu, which Escape, two buttons and the window's show
 * and hide notices all reach. While in_subwindow is set, it changes only the flag and the panel,
 * so the freeze, pointer and impulses set at opening last as long as the options window is up.
 * Coming back clears in_subwindow, and the next close undoes them.
 */
#include "ui/ingame/gdemohudhdl.h"

#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/ui_frame.h"
#include "tolv/ui_window.h"

namespace {

constexpr u16 key_escape = 1;
constexpr i32 pointer_arrow = 0;   // ui_pshow: the arrow; -1 hides the pointer

}  // namespace

gdemohudhdl_t::gdemohudhdl_t() = default;

void gdemohudhdl_t::show_menu_view(bool on) const
{
    ui_view_t* menu = window && window->root ? window->root->find_component(gdemohud_menu_view, true) : nullptr;
    if (menu) menu->show(on);
}

void gdemohudhdl_t::set_menu(bool open)
{
    // Keeps holds and releases paired: hiding the window with the menu already closed releases
    // nothing.
    if (menu_open == open) return;
    if (!in_subwindow) {
        if (open) menu_freeze.hold(false);
        else menu_freeze.release();
    }
    menu_open = open;
    if (!in_subwindow) {
        (void)ui_pshow(open ? pointer_arrow : -1);
        host->inp_handle_impulses(!open);
    }
    show_menu_view(open);
}

void gdemohudhdl_t::on_wcreate()
{
    ggrouphdl_t::on_wcreate();
    show_menu_view(false);
}

void gdemohudhdl_t::on_wshow()
{
    ggrouphdl_t::on_wshow();
    if (!in_subwindow) {
        play_world_sounds_current();
        return;
    }
    set_menu(true);
    // Cleared after set_menu, which would otherwise take the freeze a second time.
    in_subwindow = false;
    if (game_bridge_t* bridge = game_get_bridge()) bridge->draw_enabled = true;
}

void gdemohudhdl_t::on_whide()
{
    ggrouphdl_t::on_whide();
    set_menu(false);
    if (!in_subwindow) return;
    if (game_bridge_t* bridge = game_get_bridge()) bridge->draw_enabled = false;
}

// The options window takes the demo HUD's place until it shows the demo HUD again; the menu's
// freeze is kept behind it.
void gdemohudhdl_t::open_options()
{
    game_bridge_t* bridge = game_get_bridge();
    if (!bridge) return;
    c_item_t* options = bridge->find_window("menu", "options");
    if (!options) options = bridge->insert_window("menu", "options", 0, "/ui/moptions.esc");
    if (!options) {
        host->error("[gdemohudhdl_t] cannot open the window menu/options (/ui/moptions.esc)");
        return;
    }
    // Set before the window is hidden, because on_whide reads it: without it, set_menu(false)
    // would release the freeze.
    in_subwindow = true;
    if (window_item) (void)ui_whide(window_item);
    (void)ui_wshow(options, 0);
}

bool gdemohudhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool answer = ggrouphdl_t::handle(view, code, param);
    const game_bridge_t* bridge = game_get_bridge();
    // Acts on the release of the key, and not before the scene is ready; the base handler has seen
    // the event already.
    if (code == ui_act_key_up && param && param->key.key == key_escape && bridge && bridge->scene_ready) {
        set_menu(!menu_open);
        return true;
    }
    if (code != ui_act_activate || !view) return answer;
    switch (view->id) {
    case gdemohud_options_button:
        open_options();
        return true;
    case gdemohud_quit_button:
        set_menu(false);
        host->cmd_execute("quit");
        return true;
    case gdemohud_back_button:
        set_menu(!menu_open);
        return true;
    default:
        return answer;
    }
}
