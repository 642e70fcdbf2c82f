#include "ui/ingame/ghudhdl.h"

#include <cstdio>
#include <cstring>

#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "tolv/c_item.h"
#include "tolv/console.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_item.h"
#include "tolv/ui_window.h"

namespace {

constexpr u32 def_flags = 0xa00;           // resource flags of a definition file
constexpr const char* equipment_path = "/defs/equipment.def";

const char* text_of(const def_obj_t* object, const char* key, const char* fallback)
{
    const char* value = object ? object->get_value(key) : nullptr;
    return value ? value : fallback;
}

// The console variable's text starts with "0": the player switched the crosshair off.
bool crosshair_switched_off()
{
    const cvar_t* c = host->cvar_get("g_crosshair");
    const char* value = c ? cvar_t::get_value(c) : nullptr;
    return value && value[0] == '0';
}

}  // namespace

f32 ghud_message_seconds(const char* text, f32 seconds)
{
    if (seconds > 0.0f) return seconds;
    const size_t length = text ? std::strlen(text) : 0;
    return ghud_message_base + static_cast<f32>(length / ghud_message_chars);
}

ghudhdl_t::ghudhdl_t() = default;

ui_view_t* ghudhdl_t::view(u32 view_id) const
{
    return window && window->root ? window->root->find_component(view_id, true) : nullptr;
}

void ghudhdl_t::write(u32 view_id, const char* text) const
{
    if (ui_view_t* v = view(view_id)) (void)v->set_value("value", text);
}

void ghudhdl_t::handler()
{
    basehdl_t::handler();
    const f32 dt = host->sys_get_lastdelta();
    bullet_view_time -= dt;
    if (browse) browse_time += dt;
    if (game_world_frozen()) return;
    advance(dt);
}

void ghudhdl_t::advance(f32 dt)
{
    step_message(dt);
    step_crosshair(dt);
}

// ---- Message line ----------------------------------------------------------------------------------

void ghudhdl_t::message(const char* text, f32 seconds)
{
    strncpy_term(message_text, text ? text : "", sizeof message_text);
    message_time = ghud_message_seconds(message_text, seconds);
    write(ghud_message_view, message_text);
}

// Plain until its last ghud_message_fade seconds, then fading; a blank line at the end.
void ghudhdl_t::step_message(f32 dt)
{
    if (message_time <= 0.0f) return;
    message_time -= dt;
    if (message_time <= 0.0f) {
        write(ghud_message_view, " ");
    } else if (message_time <= ghud_message_fade) {
        char line[ghud_line_size + 32];
        std::snprintf(line, sizeof line, "<color value=%xffffff>%s", static_cast<u32>(message_time * 51.0f),
                      message_text);
        write(ghud_message_view, line);
    }
}

// ---- Panels and crosshair ------------------------------------------------------------------------

void ghudhdl_t::fade_panel(bool on)
{
    bullet_view = on;
    bullet_view_time = ghud_panel_fade;
    if (ui_view_t* panel = view(ghud_panel_view)) panel->show(!on);
}

void ghudhdl_t::show_crosshair(bool on)
{
    if (crosshair_switched_off()) return;
    if (on) {
        if (cross_fade != -1) {
            cross_progress = cross_fade == 1 ? 1.0f - cross_progress : 0.0f;
            cross_fade = -1;
        }
        cross_on = true;
    } else if (cross_on) {
        cross_fade = 1;
        cross_progress = 0.0f;
    }
}

void ghudhdl_t::step_crosshair(f32 dt)
{
    if (cross_fade == 0 || crosshair_switched_off()) return;
    cross_progress += ghud_crosshair_rate * dt;
    const bool done = cross_progress >= 1.0f;
    if (done) {
        cross_progress = 1.0f;
        cross_on = cross_fade < 0;
    }
    f32 alpha = (cross_fade > 0 ? 1.0f - cross_progress : cross_progress) * 255.0f;
    if (alpha > 255.0f) alpha = 255.0f;
    char colour[16];
    std::snprintf(colour, sizeof colour, "%02xffffff", static_cast<u32>(alpha));
    if (ui_view_t* crosshair = view(ghud_crosshair_view)) {
        crosshair->show(true);
        (void)crosshair->set_value("value", colour);
        if (done && cross_fade > 0) crosshair->show(false);
    }
    if (done) cross_fade = 0;
}

void ghudhdl_t::hide_crosshair()
{
    if (ui_view_t* crosshair = view(ghud_crosshair_view)) crosshair->show(false);
}

// ---- Weapon, ammunition, counter and items ---------------------------------------------------------

void ghudhdl_t::set_ammo(char glyph, u32 count)
{
    ui_view_t* line = view(ghud_ammo_view);
    if (!line) return;
    char text[ghud_line_size] = {};
    (void)line->get_value("value", text, sizeof text);
    // A line without '|' keeps its text and takes the glyphs after it.
    const char* bar = std::strrchr(text, '|');
    size_t at = bar ? static_cast<size_t>(bar - text) + 1 : std::strlen(text);
    for (u32 i = 0; i < count && at < sizeof text - 1; ++i) text[at++] = glyph;
    text[at] = '\0';
    (void)line->set_value("value", text);
}

void ghudhdl_t::set_counter(u32 number)
{
    char look[16];
    std::snprintf(look, sizeof look, "%u", number);
    if (ui_view_t* counter = view(ghud_counter_view)) (void)counter->set_value("look", look);
}

void ghudhdl_t::set_weapon(const def_obj_t* weapon)
{
    if (ui_view_t* group = view(ghud_weapon_view)) group->show(weapon != nullptr);
    if (!weapon) return;
    const char* scope_short = " ";
    res_lock_t equipment(equipment_path, def_flags);
    const auto* defs = equipment.get<def_pool_t>();
    const char* scope_name = weapon->get_value("scope");
    const def_obj_t* scope = defs && scope_name ? defs->find(scope_name) : nullptr;
    scope_short = text_of(scope, "short", scope_short);
    char line[ghud_line_size];
    std::snprintf(line, sizeof line, "%s|%s|%s|", text_of(weapon, "icon", ""), text_of(weapon, "short", ""),
                  scope_short);
    write(ghud_ammo_view, line);
}

void ghudhdl_t::set_item(const def_obj_t* item)
{
    if (ui_view_t* group = view(ghud_item_view)) group->show(item != nullptr);
    if (!item) return;
    auto* list = dynamic_cast<ui_list_t*>(view(ghud_item_list_view));
    i32 row = -1;
    if (list) {
        const ui_list_key_t key{item->get_name(), false, ui_item_text};
        row = list->find_item(&key, 0);
    }
    char icon[ghud_line_size];
    std::snprintf(icon, sizeof icon, "%s|[%d]", text_of(item, "icon", ""), row + 1);
    write(ghud_item_icon_view, icon);
    write(ghud_item_name_view, text_of(item, "long", ""));
    if (list) (void)list->select_item(row, false);
}

void ghudhdl_t::scroll_items()
{
    // The item panel's slide group belongs to the HUD's menu; browsing only restarts its timer.
    if (browse) browse_time = 0.0f;
}

void ghudhdl_t::next_item()
{
    browse_step(1);
}

void ghudhdl_t::prev_item()
{
    browse_step(-1);
}

// One row forward or back over the real rows, wrapping; the first step only opens browsing.
void ghudhdl_t::browse_step(i32 step)
{
    auto* list = dynamic_cast<ui_list_t*>(view(ghud_item_list_view));
    if (item_count == 0 || !list || list->selection < 0) return;
    if (!browse) {
        browse = true;
    } else {
        const i32 count = static_cast<i32>(item_count);
        const i32 row = ((list->selection + step) % count + count) % count;
        (void)list->select_item(row, true);
    }
    browse_time = 0.0f;
}

// ---- Trophy --------------------------------------------------------------------------------------

void ghudhdl_t::show_trophy(bool shown, const def_obj_t* trophy)
{
    ui_view_t* panel = view(ghud_trophy_view);
    if (!shown) {
        if (panel) panel->show(false);
        return;
    }
    if (!trophy) return;
    char text[512];
    const def_obj_t* context = game_get_context();
    pprofile_t* profile = game_get_profile();
    const def_obj_t* hunter = profile ? profile->get_hunter() : nullptr;
    std::snprintf(text, sizeof text, "%s %s", text_of(hunter, "name", ""), text_of(context, "area_name", ""));
    write(ghud_trophy_title_view, text);
    std::snprintf(text, sizeof text, "%s (%s)", text_of(trophy, "species_name", ""), text_of(trophy, "type_name", ""));
    write(ghud_trophy_title_view + 4, text);
    write(ghud_trophy_title_view + 1, text_of(trophy, "kill_time_human", ""));
    write(ghud_trophy_title_view + 2, text_of(trophy, "shoot_by", ""));
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(trophy->get_real("shoot_distance", 0.0f) * ghud_yards_per_unit));
    write(ghud_trophy_title_view + 3, text);
    if (panel) panel->show(true);
}

// ---- Level views -----------------------------------------------------------------------------------

void ghudhdl_t::show(bool on)
{
    shown = on;
    if (!window_item) return;
    if (on) (void)ui_wshow(window_item, 0);
    else (void)ui_whide(window_item);
}

void ghudhdl_t::set_shot_stats(const ghud_shot_stats_t& stats)
{
    shot_stats = stats;
}

void ghudhdl_t::set_timer(f32 seconds)
{
    timer_seconds = seconds;
}

void ghudhdl_t::open_score(bool full, i32 value)
{
    score_open = true;
    score_full = full;
    score_value = value;
}

void ghudhdl_t::update_level_views(i32 hint)
{
    level_hint = hint;
}

// ---- Lookup --------------------------------------------------------------------------------------

ghudhdl_t* ghudhdl_of(c_item_t* hud_window)
{
    const ui_window_t* w = ui_window_of(hud_window);
    return w ? dynamic_cast<ghudhdl_t*>(w->get_handler()) : nullptr;
}

// The bridge's HUD slot holds the HUD window's handler item, not the window.
ghudhdl_t* ghudhdl_of(game_bridge_t* bridge)
{
    c_item_t* handler = bridge ? bridge->get(slot_hud) : nullptr;
    return handler ? dynamic_cast<ghudhdl_t*>(entity_of(handler)) : nullptr;
}

bool ghudhdl_hide_crosshair_of(c_item_t* hud_window)
{
    ghudhdl_t* hud = ghudhdl_of(hud_window);
    if (!hud) return false;
    hud->hide_crosshair();
    return true;
}
