#include "ui/menus/mmainhdl.h"

#include <cstdio>
#include <cstring>

#include <strings.h>

#include "actors/actors.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "tolv/console.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/gfx_types.h"
#include "ui/menus/menu_text.h"

namespace {

constexpr i32 range_game_type = 7;
constexpr i32 menu_game_type = 9;
constexpr i32 animal_db_game_type = 10;
constexpr u32 def_flags = 0xa00;                  // resource flags of a definition file
constexpr i32 music_flags = snd_music | snd_looped;
constexpr intptr_t music_owner = 0;               // none: the sound takes the UI's current tag
constexpr i32 ui_sound_tag = 0;
constexpr i32 notice_buttons = 2;                 // the message box's single-button set
constexpr const char* equipment_file = "/defs/equipment.def";
constexpr const char* test_range_weapon = "303_british_bolt";   // without a free-hunt weapon
constexpr const char* test_range_scope = "sp_scope";

// A screen the menu opens by a button: the window's name in the group "menu" and its layout.
struct menu_screen_t {
    u32 button;
    const char* name;
    const char* layout;
};
constexpr menu_screen_t menu_screens[] = {
    {mmain_challenges_button, "challenges", "/ui/mchallenges.esc"},
    {mmain_free_hunt_button, "free_hunt", "/ui/mfreehunt.esc"},
    {mmain_minigames_button, "minigames", "/ui/mminigames.esc"},
    {mmain_missions_button, "user_missions", "/ui/mmissions.esc"},
    {mmain_tournaments_button, "tournaments", "/ui/mtournaments.esc"},
    {mmain_options_button, "options", "/ui/moptions.esc"},
    {mmain_hunter_button, "hunter", "/ui/mhunter.esc"},
    {mmain_help_button, "help", "/ui/mhelp.esc"},
    {mmain_weapon_button, "weapon", "/ui/mweapon.esc"},
    {mmain_mapdb_button, "mapdb", "/ui/mmapdb.esc"},
};
constexpr const char* credits_name = "credits";
constexpr const char* credits_layout = "/ui/mcredits.esc";
constexpr i32 credits_layer = 2;

// Puts a clone of the equipment record into the gear pool under the record's own name; with a
// scope name, the clone's "scope" is set to it. False, reported, when memory ran out.
bool add_gear_clone(def_pool_t* gear, const def_obj_t* record, const char* scope)
{
    def_obj_t* clone = def_pool_t::new_object(record->get_name());
    if (!clone) return false;
    if (!clone->clone(record, true) || (scope && !clone->set_value("scope", scope)) || !gear->add_object(clone)) {
        delete clone;
        host->error("[mmainhdl_t] no memory for the test range's %s", record->get_name());
        return false;
    }
    return true;
}

}  // namespace

mmainhdl_t::mmainhdl_t() = default;

u32 mmainhdl_t::return_button(i32 game_type)
{
    switch (game_type) {
    case 1: return mmain_free_hunt_button;
    case 2: return mmain_challenges_button;
    case 3:
    case 11: return mmain_missions_button;
    case 4: return mmain_tournaments_button;
    case 8: return mmain_minigames_button;
    default: return 0;
    }
}

bool mmainhdl_t::link_allowed(const char* target)
{
    if (!target) return false;
    size_t scheme = 0;
    if (strncasecmp(target, "https://", 8) == 0) scheme = 8;
    else if (strncasecmp(target, "http://", 7) == 0) scheme = 7;
    if (scheme == 0 || target[scheme] == '\0') return false;
    for (const char* c = target; *c; ++c) {
        if (static_cast<unsigned char>(*c) <= ' ' || *c == 0x7f) return false;
    }
    return true;
}

ui_view_t* mmainhdl_t::find(u32 view_id) const
{
    return window && window->root ? window->root->find_component(view_id, false) : nullptr;
}

void mmainhdl_t::set_view_text(u32 view_id, const char* text) const
{
    ui_view_t* view = find(view_id);
    if (!view) return;
    if (!view->set_value("value", text)) (void)view->set_value("text", text);
}

void mmainhdl_t::show_name(const char* name) const
{
    menu_text_on_one_line(find(mmain_name_view), name);
}

bool mmainhdl_t::open_window(const char* name, const char* layout, i32 layer)
{
    game_bridge_t* bridge = game_get_bridge();
    if (!bridge) return false;
    c_item_t* screen = bridge->find_window("menu", name);
    if (!screen) screen = bridge->insert_window("menu", name, layer, layout);
    return screen && ui_wshow(screen, 0);
}

void mmainhdl_t::set_scene_running(bool running)
{
    game_bridge_t* bridge = game_get_bridge();
    c_item_t* item = bridge ? bridge->get(slot_ui_starter) : nullptr;
    void* data = item ? cache_item_lock(item) : nullptr;
    if (!data) return;
    if (auto* starter = dynamic_cast<ui_starter_t*>(static_cast<entity_base_t*>(data)))
        starter->set_world_running(running);
    cache_item_unlock(item);
}

void mmainhdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
    (void)set_accept_id(mmain_quit_button);
    char line[mmain_version_size];
    std::snprintf(line, sizeof line, "@@g_mm_version@@%s", mmain_version);
    set_view_text(mmain_version_view, line);
    keep_running = 0;
    previous_game_type = -1;
    music = host->_snd_new(mmain_music, music_flags, music_owner);
}

void mmainhdl_t::on_wdestroy()
{
    if (music) host->snd_delete(music);
    music = 0;
    basehdl_t::on_wdestroy();
}

void mmainhdl_t::on_wshow()
{
    showing = 1;
    basehdl_t::on_wshow();
    host->_snd_enable_tag(ui_sound_tag, true);
    (void)host->snd_set_current_tag(ui_sound_tag);
    if (keep_running) keep_running = 0;
    else set_scene_running(true);

    const cvar_t* ui_map = host->cvar_get("g_ui_map");
    const char* ui_map_value = ui_map ? cvar_t::get_value(ui_map) : nullptr;
    if (ui_view_t* nomap = find(mmain_nomap_view)) nomap->show(ui_map_value && std::strcmp(ui_map_value, "0") == 0);
    pprofile_t* profile = game_get_profile();
    const def_obj_t* hunter = profile ? profile->get_hunter() : nullptr;
    show_name(hunter ? hunter->get_dvalue("name", "") : "");
    set_view_text(mmain_icon_view, hunter ? hunter->get_dvalue("icon", "") : "");
    char medals[medal_summary_size] = {};
    if (profile) (void)profile->medal_summary(medals, sizeof medals);
    set_view_text(mmain_medals_view, medals[0] ? medals : " ");

    def_obj_t* context = game_get_context();
    previous_game_type = context ? context->get_int("game_type_old", -1) : -1;
    if (context) {
        (void)context->set_int("game_type_old", -1);
        (void)context->set_int("game_type", menu_game_type);
    }
    if (music && !host->snd_dplaying(music)) (void)host->snd_play(music);
    showing = 0;
}

// The world's end hides every window: the scene then ends with it and is not stopped first.
void mmainhdl_t::on_whide()
{
    basehdl_t::on_whide();
    const game_bridge_t* bridge = game_get_bridge();
    if (!keep_running && !(bridge && bridge->closing_windows)) set_scene_running(false);
}

// Back from a hunt the mode's screen comes up by a muted press of its button. Opening it hides
// this menu (one "menu" window is shown at a time), so the press runs once; a screen that cannot
// be opened ends the return instead of being tried again every frame. A frame drawn while the
// menu is being shown (the scene's loading splash) presses nothing: the type it would act on is
// still the last show's, whose screen has come and gone.
void mmainhdl_t::handler()
{
    basehdl_t::handler();
    const u32 button = showing ? 0 : return_button(previous_game_type);
    if (button == 0) return;
    auto* press = dynamic_cast<ui_button_t*>(find(button));
    if (!press) return;
    mute = true;
    press->press();
    mute = false;
    if (window && window->visible) previous_game_type = -1;
}

bool mmainhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool handled = basehdl_t::handle(view, code, param);
    if (!view || view->id == 0) return handled;
    if (code != ui_act_activate) return false;
    const u32 id = view->id;
    for (const menu_screen_t& screen : menu_screens) {
        if (screen.button != id) continue;
        (void)open_window(screen.name, screen.layout);
        return true;
    }
    def_obj_t* context = game_get_context();
    switch (id) {
    case mmain_test_range_button:
        start_test_range();
        return true;
    case mmain_credits_button:
        keep_running = 1;
        (void)open_window(credits_name, credits_layout, credits_layer);
        return true;
    case mmain_quit_button:
        host->cmd_execute("quit");
        return true;
    case mmain_trophy_button:
        start_trophy_room();
        return true;
    case mmain_animaldb_button:
        if (context) (void)context->set_int("game_type", animal_db_game_type);
        host->cmd_execute("start /scripts/animal_db/whitetail.def");
        return true;
    default:
        break;
    }
    if (id >= mmain_first_link_view) open_link(view);
    return false;
}

// The test range starts with the weapon of the last free hunt (its scope after '|') or the
// range's own rifle, and always the range's scope; the rest of the set-up is the range's.
void mmainhdl_t::start_test_range()
{
    pprofile_t* profile = game_get_profile();
    if (def_pool_t* dpool = game_get_dpool()) dpool->clear();
    if (profile) profile->gear.clear();
    {
        res_lock_t equipment(equipment_file, def_flags);
        const auto* records = equipment.get<def_pool_t>();
        if (records && profile) {
            const def_obj_t* free_hunt = profile->get_object("free_hunt");
            const char* chosen = free_hunt ? free_hunt->get_dvalue("weapon", "", 0) : "";
            if (chosen[0]) {
                char weapon[mmain_weapon_size];
                strncpy_term(weapon, chosen, sizeof weapon);
                char* bar = std::strchr(weapon, '|');
                const char* scope = nullptr;
                if (bar) {
                    *bar = '\0';
                    scope = bar + 1;
                }
                if (const def_obj_t* record = records->find(weapon, -1))
                    (void)add_gear_clone(&profile->gear, record, scope);
            } else if (const def_obj_t* record = records->find(test_range_weapon, -1)) {
                (void)add_gear_clone(&profile->gear, record, nullptr);
            }
            if (const def_obj_t* record = records->find(test_range_scope, -1))
                (void)add_gear_clone(&profile->gear, record, nullptr);
        }
        if (def_obj_t* context = game_get_context()) {
            (void)context->set_int("game_type", range_game_type);
            (void)context->set_bool("preset", true);
        }
        host->cmd_execute("map tr");
    }
}

void mmainhdl_t::start_trophy_room()
{
    pprofile_t* profile = game_get_profile();
    const def_obj_t* trophies = profile ? profile->get_object("trophies") : nullptr;
    if (trophies && trophies->count() > 0) {
        host->cmd_execute("start /scripts/helpers/trophy_room.def");
        return;
    }
    mute = true;
    game_messagebox("@@mm_trophyroom@@", "@@g_mm_emptyroom@@", notice_buttons, 1, 0);
    mute = false;
}

// The link goes to the desktop only when it is a web link: the view's text is game data, and
// the desktop would open a program or a file path just as readily.
void mmainhdl_t::open_link(const ui_view_t* view)
{
    char target[mmain_link_size] = {};
    if (view->get_value("value", target, sizeof target) < 0 || !target[0])
        (void)view->get_value("text", target, sizeof target);
    if (!link_allowed(target)) {
        host->error("[mmainhdl_t] link refused, not a web link: %s", target);
        return;
    }
    oswindow_t* main_window = host->oswindow_get_window(oswindow_kind_main);
    host->oswindow_deactivate(main_window);
    (void)host->oswindow_open_link(main_window, target);
}
