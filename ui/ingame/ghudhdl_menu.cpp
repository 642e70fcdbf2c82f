// The HUD's in-game menu, its keys and buttons, the item list and the windows opened from play
// (score, mini score, pause, options, weapons).
#include <cstdio>
#include <cstring>

#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/c_item.h"
#include "tolv/console.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_frame.h"
#include "tolv/ui_window.h"
#include "ui/ingame/ghudhdl.h"
#include "ui/ingame/gscorehdl.h"
#include "ui/ingame/hud_bullet_cam.h"
#include "ui/ingame/hud_hands.h"
#include "ui/ingame/hud_restart.h"
#include "ui/ingame/locked_entity.h"
#include "ui/menus/menus.h"

namespace {

// Turns key and button actions on the HUD into the menu, score, pause, options and weapons
// windows, and keeps the world's freeze, the pointer and the hunter's hands in step with them.
// Control enters at handle, which passes keys to play_key and buttons to press_button; these lead
// on to set_menu, open_score or open_subwindow. The flags menu_open, in_subwindow and score_open
// carry the state between calls, and update_hands derives the suspension of the hands from them,
// so a flag has to be set before it is called.
constexpr u16 key_escape = 1;
constexpr u16 key_first_item = 2;          // keys 1 to 8 take hand items 0 to 7
constexpr u16 key_last_item = 9;
constexpr u16 key_space = 0x39;
constexpr u16 key_score = 0x3F;            // F5
constexpr u16 key_pause = 0x45;
constexpr i32 pointer_arrow = 0;           // ui_pshow: the arrow; -1 hides the pointer
constexpr i32 weapons_return_code = 7;     // the weapons screen goes back to the HUD
constexpr const char* no_weapon = "--none-selected--";
constexpr const char* filler_row = "| | ";

struct window_ref_t {
    const char* group;
    const char* name;
    i32 layer;
    const char* layout;
};
constexpr window_ref_t pause_window = {"game_dlg", "pause", 1, "/ui/gpause.esc"};
constexpr window_ref_t options_window = {"menu", "options", 0, "/ui/moptions.esc"};
constexpr window_ref_t weapons_window = {"menu", "eq_weapons", 0, "/ui/meq_weapons.esc"};
constexpr window_ref_t mini_score_window = {"game_dlg", "mini_score", 1, "/ui/gminiscore.esc"};

// The score window's layout differs by game type; all of them are the window "score".
window_ref_t score_window(i32 game_type)
{
    // The layout counts only when the window is first inserted, since find_or_insert looks it up
    // by group and name alone. A game type of -1 falls through to the plain score layout.
    const char* layout = game_type == ghud_game_free_hunt    ? "/ui/gfreescore.esc"
                         : game_type == ghud_game_tournament ? "/ui/gtourscore.esc"
                                                             : "/ui/gscore.esc";
    return {"game_dlg", "score", 1, layout};
}

// The window the level already holds, else a new one of the bridge (shown as it is inserted);
// null without a running level or when the layout cannot be made into a window (reported).
c_item_t* find_or_insert(const window_ref_t& w)
{
    game_bridge_t* bridge = game_get_bridge();
    if (!bridge) return nullptr;
    if (c_item_t* found = bridge->find_window(w.group, w.name)) return found;
    c_item_t* inserted = bridge->insert_window(w.group, w.name, w.layer, w.layout);
    if (!inserted) host->error("[ghudhdl_t] cannot open the window %s/%s (%s)", w.group, w.name, w.layout);
    return inserted;
}

i32 current_game_type()
{
    // Without a context or without the key the answer is -1, which equals none of the ghud_game_
    // types, so callers then take their general branch.
    const def_obj_t* context = game_get_context();
    return context ? context->get_int("game_type", -1) : -1;
}

// The name of the first weapon the hunter carries into the hunt, or no_weapon.
const char* first_weapon_name()
{
    const pprofile_t* profile = game_get_profile();
    if (!profile) return no_weapon;
    // Gear order decides: the first entry based on weapon_base wins, and null entries are skipped.
    for (i32 i = 0; i < profile->gear.count(); ++i) {
        const def_obj_t* entry = profile->gear.get(i);
        if (entry && entry->based_on("weapon_base")) return entry->get_name();
    }
    return no_weapon;
}

}  // namespace

// ---- Menu ----------------------------------------------------------------------------------------

void ghudhdl_t::label_menu(i32 game_type)
{
    const char* restart = "@@gm_restartgame@@";
    const char* resume = "@@gm_return2game@@";
    const char* leave = "@@gm_exithunt@@";
    // Set again on each call, so a label from an earlier test range does not leave the restart
    // switched off.
    restart_allowed = true;
    if (game_type == ghud_game_test_range) {
        restart = "@@gm_changeweapon@@";
        resume = "@@gm_return2range@@";
        leave = "@@gm_exitrange@@";
        restart_allowed = false;
    } else if (game_type == ghud_game_minigame) {
        leave = "@@gm_exitminigame@@";
    }
    write(ghud_restart_button, restart);
    write(ghud_resume_button, resume);
    write(ghud_exit_button, leave);
    // A mini game keeps restart_allowed true; its restart is barred here instead, by deactivating
    // the button.
    if (ui_view_t* button = view(ghud_restart_button)) button->activate(game_type != ghud_game_minigame);
}

void ghudhdl_t::set_menu(bool open)
{
    // The early return keeps hold and release of the freeze paired, and lets on_whide ask for a
    // closed menu without checking whether one is open.
    if (menu_open == open) return;
    show_main(!open);
    // Behind the options or weapons screen the menu closes and reopens only as views: freeze,
    // pointer and impulses stay as the first opening left them, so the world does not run on in
    // between.
    if (!in_subwindow) {
        if (open) menu_freeze.hold(false);
        else menu_freeze.release();
    }
    menu_open = open;
    // The slide is skipped in a mini game and when the list has no real rows; filler rows do not
    // count in item_count.
    const bool panel = current_game_type() != ghud_game_minigame && item_count != 0;
    if (open) {
        if (!in_subwindow) {
            (void)ui_pshow(pointer_arrow);
            host->inp_handle_impulses(false);
        }
        if (panel) move(ghud_item_group, 1);
    } else {
        if (panel) move(ghud_item_group, 0);
        if (!in_subwindow) {
            (void)ui_pshow(-1);
            host->inp_handle_impulses(true);
        }
    }
    show_view(ghud_menu_view, open);
    show_view(ghud_item_panel_view, open);
    update_hands();
}

void ghudhdl_t::update_hands()
{
    // Any one of the three states is enough to suspend the hands, so closing the menu while a
    // score window is up does not resume them. The hunter is told only when the combined result
    // changes.
    const bool covered = menu_open || in_subwindow || score_open;
    if (covered == hands_suspended) return;
    hands_suspended = covered;
    locked_entity_t<hud_hands_t> hands(game_get_bridge(), slot_avatar);
    if (hands.entity) hands.entity->suspend_hands(covered);
}

void ghudhdl_t::show_main(bool on)
{
    show_view(ghud_main_view, on);
}

// ---- Showing and hiding ------------------------------------------------------------------------------

void ghudhdl_t::on_wshow()
{
    ggrouphdl_t::on_wshow();
    game_bridge_t* bridge = game_get_bridge();
    if (in_subwindow) {
        // in_subwindow is still true here, so the menu comes back without a second hold on the
        // freeze that was kept. Clearing the flag first would take it twice.
        set_menu(true);
        in_subwindow = false;
        if (weapon_pending) {
            locked_entity_t<hud_hands_t> hands(bridge, slot_avatar);
            // The weapon is changed while the hands are still suspended. The set_menu(false) after
            // it, now with in_subwindow cleared, releases the freeze, hides the pointer and
            // resumes the hands unless a score window is up.
            if (hands.entity) hands.entity->change_weapon(first_weapon_name(), 1);
            set_menu(false);
        }
        // Undoes the switch-off in on_whide, which happens only when a subwindow took the HUD's
        // place.
        if (bridge) bridge->draw_enabled = true;
    } else {
        fill_item_list();
        play_world_sounds_current();
    }
    show_tip(0);
    weapon_pending = false;
}

void ghudhdl_t::on_whide()
{
    ggrouphdl_t::on_whide();
    set_menu(false);
    if (!in_subwindow) return;
    if (game_bridge_t* bridge = game_get_bridge()) bridge->draw_enabled = false;
}

// ---- Actions -------------------------------------------------------------------------------------

bool ghudhdl_t::handle(ui_view_t* source, i32 code, ui_act_param_t* param)
{
    const bool answer = ggrouphdl_t::handle(source, code, param);
    // The base handler has already seen the action; from here the bullet view swallows everything,
    // even input that does not end it, so no play key or button acts during the flight.
    if (bullet_view) {
        end_bullet_view(code, param);
        return true;
    }
    const i32 game_type = current_game_type();
    const game_bridge_t* bridge = game_get_bridge();
    // Play keys wait until the scene is ready and are ignored while browsing; they act on release,
    // not on press.
    if (code == ui_act_key_up && param && !browse && bridge && bridge->scene_ready && play_key(param->key.key, game_type))
        return true;
    if (code == ui_act_activate && source && source->id != 0 && press_button(source->id, game_type)) return true;
    if (code == ui_act_item_selected && source && source->id == ghud_item_list_view && param) {
        item_selected(param->item);
        return true;
    }
    return answer;
}

// Skipping the bullet's flight: Escape or Space when the player asked for bullet time, a click
// once the panel's fade is over.
void ghudhdl_t::end_bullet_view(i32 code, const ui_act_param_t* param)
{
    const def_obj_t* context = game_get_context();
    if (!context || !context->get_bool("bullet_time", false)) return;
    const bool skip_key = code == ui_act_key_up && param && (param->key.key == key_escape || param->key.key == key_space);
    // The time starts at ghud_panel_fade and must have fallen below zero, so a click within the
    // first 0.25 s of the view does nothing.
    const bool click = code == ui_act_mouse_down && bullet_view_time < 0.0f;
    if (!skip_key && !click) return;
    const game_bridge_t* bridge = game_get_bridge();
    locked_entity_t<hud_bullet_cam_t> camera(bridge ? bridge->camera_override : nullptr);
    if (camera.entity) camera.entity->stop_bullet_cam();
}

bool ghudhdl_t::play_key(u16 key, i32 game_type)
{
    if (key == key_escape) {
        set_menu(!menu_open);
        return true;
    }
    if (key >= key_first_item && key <= key_last_item) {
        locked_entity_t<hud_hands_t> hands(game_get_bridge(), slot_avatar);
        // Key codes start at 2, so code 2 takes slot 0 and code 9 takes slot 7.
        if (hands.entity) hands.entity->select_item_slot(key - key_first_item);
        return true;
    }
    if (key == key_score) {
        // The key counts as handled even where no score opens: with the menu up, on a test range
        // or in a mini game.
        if (!menu_open && game_type != ghud_game_test_range && game_type != ghud_game_minigame) open_score(true, true);
        return true;
    }
    if (key == key_pause) {
        if (menu_open) return true;
        if (c_item_t* pause = find_or_insert(pause_window)) (void)ui_wshow(pause, ui_show_modal);
        return true;
    }
    return false;
}

bool ghudhdl_t::press_button(u32 view_id, i32 game_type)
{
    switch (view_id) {
    case ghud_options_button:
        open_subwindow(false);
        return true;
    case ghud_exit_button:
        // Must come before set_menu(false), whose update_hands would otherwise resume the hands
        // for a moment. If the score window cannot be opened, open_score clears the flag again.
        score_open = true;   // the hunt is left: the hands stay suspended from the menu on
        set_menu(false);
        if (game_type == ghud_game_test_range) host->cmd_execute("exit");
        else open_score(game_type != ghud_game_minigame, true);
        return true;
    case ghud_resume_button:
        set_menu(!menu_open);
        return true;
    case ghud_restart_button:
        if (restart_allowed) {
            locked_entity_t<hud_restart_t> level(game_get_bridge(), slot_level_ctrl);
            if (level.entity) (void)level.entity->restart_last_mission();
            return true;
        }
        // On a test range this button changes the weapon: the return code and weapon_pending are
        // set before the screen opens, and on_wshow acts on the pending choice when the HUD is
        // back.
        meq_weaponshdl_t::return_code = weapons_return_code;
        weapon_pending = true;
        open_subwindow(true);
        return true;
    default:
        return false;
    }
}

// The options or weapons screen takes the HUD window's place until it shows the HUD again.
void ghudhdl_t::open_subwindow(bool weapons)
{
    // The window is obtained before the HUD is hidden, so a failure leaves the menu as it was and
    // only drops the pending weapon choice.
    c_item_t* sub = find_or_insert(weapons ? weapons_window : options_window);
    if (!sub) {
        weapon_pending = false;
        return;
    }
    // Set before the HUD is hidden, because on_whide and set_menu read it to keep the freeze and
    // the pointer and to stop drawing the world.
    in_subwindow = true;
    if (window_item) (void)ui_whide(window_item);
    (void)ui_wshow(sub, 0);
}

void ghudhdl_t::item_selected(const ui_item_param_t& item)
{
    if (browse) {
        // The item line shows the row browsed to, its picture and slot beside its short name, until
        // the hands take it or keep the one they hold.
        const pprofile_t* profile = game_get_profile();
        const def_obj_t* entry = profile && item.text ? profile->gear.find(item.text) : nullptr;
        char icon[ghud_line_size];
        // Slots are shown from 1 while rows count from 0, so row 2 reads "[3]". A filler row has
        // an empty text and its picture and name come out empty unless the gear finds an entry for
        // it.
        std::snprintf(icon, sizeof icon, "%s|[%d]", entry ? entry->get_dvalue("icon", "") : "", item.index + 1);
        write(ghud_item_icon_view, icon);
        write(ghud_item_name_view, entry ? entry->get_dvalue("short", "") : "");
        return;
    }
    locked_entity_t<hud_hands_t> hands(game_get_bridge(), slot_avatar);
    // The index is the row in the list, not the place in the gear, since fill_item_list leaves out
    // weapons and vehicles. Closing the menu afterwards lets play go on.
    if (hands.entity) hands.entity->select_item(item.index);
    set_menu(false);
}

// ---- Score windows ---------------------------------------------------------------------------------

void ghudhdl_t::open_score(bool full, bool back_enabled)
{
    c_item_t* score = find_or_insert(full ? score_window(current_game_type()) : mini_score_window);
    if (!score) {
        // Takes back the flag that the exit button set in advance, so the hands do not stay
        // suspended with no window up.
        score_open = false;
        update_hands();
        return;
    }
    if (full) {
        if (gscorehdl_t* h = gscorehdl_of(score)) h->set_back_enabled(back_enabled);
        show_view(ghud_score_hint_view, false);
    }
    (void)ui_wshow(score, ui_show_modal);
    show_main(false);
    score_open = true;
    update_hands();
}

void ghudhdl_t::close_score(c_item_t* score_window_item)
{
    if (score_window_item) (void)ui_whide(score_window_item);
    show_view(ghud_score_hint_view, true);
    show_main(true);
    score_open = false;
    // The hands resume only if neither the menu nor a subwindow still covers the view.
    update_hands();
}

// ---- Item list -----------------------------------------------------------------------------------

void ghudhdl_t::fill_item_list()
{
    // Reset before the list is looked up, so a HUD without the list view has no real rows and
    // set_menu does not slide the panel.
    item_count = 0;
    auto* list = dynamic_cast<ui_list_t*>(view(ghud_item_list_view));
    if (!list) return;
    list->clear();
    if (const pprofile_t* profile = game_get_profile()) {
        for (i32 i = 0; i < profile->gear.count(); ++i) {
            const def_obj_t* entry = profile->gear.get(i);
            // Vehicles are left out even when they are also based on eqitem_base.
            if (!entry || !entry->based_on("eqitem_base") || entry->based_on("vehicle_base")) continue;
            char pml[ui_item_size];
            // The row number is item_count + 1, so skipped gear leaves no gaps: a weapon between
            // two items still gives rows 1 and 2.
            std::snprintf(pml, sizeof pml, "%s|%s|%u", entry->get_dvalue("icon", ""), entry->get_dvalue("glow", ""),
                          item_count + 1);
            ui_list_item_t row;
            row.pml = pml;
            row.text = entry->get_name();
            row.mask = ui_item_pml | ui_item_text;
            if (list->insert_item(&row, list->item_count()) < 0) break;
            ++item_count;
        }
    }
    // Five items get three fillers; eight or more get none. The break on a failed insert is
    // needed, as the count would otherwise never reach ghud_item_rows and the loop would not end.
    while (list->item_count() < ghud_item_rows) {
        ui_list_item_t filler;
        filler.pml = filler_row;
        filler.text = "";
        filler.active = false;
        filler.mask = ui_item_pml | ui_item_text | ui_item_active;
        if (list->insert_item(&filler, list->item_count()) < 0) break;
    }
}
