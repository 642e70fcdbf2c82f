/*
 * Puts the state of a hunt on the HUD's views, looked up by id at each use, so that a view missing
 * from the layout is skipped. On each call handler times the item browser first; with a ready
 * scene and an unfrozen world it steps tips, message and crosshair, and with the menu closed it
 * refreshes compass, wind and clock from entities in the bridge's slots. Callers push the rest
 * through setters; set_weapon has to come before set_ammo, which fills the end of its line.
 * Browsing rests on the base class's slides: on_slide_done hands over the chosen item.
 */
#include "ui/ingame/ghudhdl.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "environment/environment.h"
#include "module/base/cache_item.h"
#include "module/base/checked_format.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "module/base/whole_number.h"
#include "module/module.h"
#include "tolv/c_item.h"
#include "tolv/console.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_item.h"
#include "tolv/ui_frame.h"
#include "tolv/ui_window.h"
#include "tolv/vmath.h"
#include "ui/ingame/hud_closeup.h"
#include "ui/ingame/hud_goal_list.h"
#include "ui/ingame/hud_hands.h"
#include "ui/ingame/locked_entity.h"

namespace {

constexpr u32 def_flags = 0xa00;           // resource flags of a definition file
constexpr const char* equipment_path = "/defs/equipment.def";
constexpr f64 degrees_per_radian = 57.29577951308232;

// Wind class keys by the environment's class index.
const char* const wind_keys[] = {"@@g_hd_wind0@@", "@@g_hd_wind1@@", "@@g_hd_wind2@@", "@@g_hd_wind3@@",
                                 "@@g_hd_wind4@@"};
constexpr u32 wind_key_count = sizeof wind_keys / sizeof wind_keys[0];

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

// The translation of key used as a format with the values the caller supplies; a translation
// asking for anything else is shown as it stands (the formatter reports it).
void format_translated(char* out, size_t size, const char* key, std::initializer_list<fmt_value_t> values)
{
    (void)checked_format(out, size, key, values);
}

}  // namespace

// Index i ties together this text, tip_time[i] and the views ghud_tip_view + i and
// ghud_tip_box_view + i.
const char* const ghud_tip_texts[ghud_tip_count] = {"@@g_hd_weapusetip@@", "@@g_hd_interacttip@@"};

f32 ghud_message_seconds(const char* text, f32 seconds)
{
    if (seconds > 0.0f) return seconds;
    const size_t length = text ? std::strlen(text) : 0;
    return ghud_message_base + static_cast<f32>(length / ghud_message_chars);
}

// The compass counts against the yaw, hence the minus sign: yaw 90 gives -90 and then 270, yaw 450
// gives the same once the full turn is taken off, and yaw -90 gives 90. The result lies between 0
// and 359.
i32 ghud_heading(f32 yaw)
{
    // The remainder of a turn first, so that any yaw converts; one that is not a number (nor
    // its remainder, an infinite one) reads north.
    i32 h = 0;
    if (!whole_clamped(std::fmod(-static_cast<f64>(yaw), 360.0), -359, 359, &h)) return 0;
    if (h < 0) h += 360;
    return h;
}

i32 ghud_wind_angle(f32 yaw, const vec3& wind)
{
    // The size of the angle comes from the dot product with the level view direction, its side
    // from the cross product. With the view along +z, a wind along +x gives 90 degrees and a
    // positive cross_y, so -90 and then 270; a wind along -x gives 90.
    const vec3 view = ypr_2_cartes(vec3{0.0f, yaw, 0.0f});
    const f64 dx = view.x, dz = view.z;
    const f64 wx = wind.x, wy = wind.y, wz = wind.z;
    const f64 dl = std::sqrt(dx * dx + dz * dz);
    const f64 wl = std::sqrt(wx * wx + wy * wy + wz * wz);
    if (dl <= 0.0 || wl <= 0.0) return 0;
    f64 dot = (dx * wx + dz * wz) / (dl * wl);
    // Rounding can carry the quotient just past the range of acos, whose result would then not be
    // a number: an exactly opposite wind would read 0 instead of 180.
    if (dot > 1.0) dot = 1.0;
    if (dot < -1.0) dot = -1.0;
    // Truncated to whole degrees; the small allowance keeps a right angle from reading 89. A view
    // or a wind that is not at a number (an infinite wind's direction is none) reads no angle.
    i32 a = 0;
    if (!whole_clamped(std::acos(dot) * degrees_per_radian + 1e-6, 0, 180, &a)) return 0;
    const f64 cross_y = dz * wx - dx * wz;   // y of d x w
    const i32 sign = cross_y > 0.0 ? -1 : 1;
    i32 angle = (sign * a) % 360;
    if (angle < 0) angle += 360;
    return angle;
}

void ghud_clock_text(f32 seconds, char* out, size_t size)
{
    // Takes seconds since midnight; a negative time or one that is not a number reads as midnight.
    // 48600 gives hour 13 and minute 30, hence "@@g_en_13@@:30" with the pm key: the hour itself
    // is a translation key.
    const f64 t = seconds > 0.0f ? static_cast<f64>(seconds) : 0.0;
    const i32 hours = static_cast<i32>(std::floor(t / 3600.0));
    const i32 minutes = static_cast<i32>(std::floor(std::fmod(t, 3600.0) / 60.0));
    std::snprintf(out, size, "@@g_en_%02d@@:%02d<br offset=-4>%s", hours, minutes,
                  hours < 12 ? "@@g_en_am@@" : "@@g_en_pm@@");
}

void ghud_timer_text(f32 seconds, char* out, size_t size)
{
    // Rounded before it is split, so 59.6 reads 01:00 rather than 00:60. The prefix goes by the
    // rounded value too: 9.4 seconds have it, 9.6 do not.
    const i32 s = static_cast<i32>(std::lround(seconds));
    std::snprintf(out, size, "%s%02d:%02d", s < 10 ? "\\r" : "", s / 60, s % 60);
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

void ghudhdl_t::show_view(u32 view_id, bool on) const
{
    if (ui_view_t* v = view(view_id)) v->show(on);
}

// ---- Window ----------------------------------------------------------------------------------------

void ghudhdl_t::on_wcreate()
{
    ggrouphdl_t::on_wcreate();
    show_view(ghud_trophy_view, false);
    // The panel has to stand at least partly off the screen here: its present place becomes the
    // group's out position, and a panel wholly on the screen would not be registered, leaving the
    // browser without a group to scroll.
    if (ui_view_t* panel = view(ghud_item_panel_view)) register_group(panel->item, ghud_item_group, ghud_item_group_speed);
    show_view(ghud_menu_view, false);
    show_view(ghud_item_panel_view, false);
    // The layout hides the crosshair: it shows while the player has it switched on, and the
    // weapons fade it.
    cross_on = true;
    cross_fade = 0;
    step_crosshair(0.0f);
    write_message(" ");
    const def_obj_t* context = game_get_context();
    const i32 game_type = context ? context->get_int("game_type", -1) : -1;
    label_menu(game_type);
    show_view(ghud_prompt_frame_view, false);
    show_view(ghud_prompt_view, false);
    show_view(ghud_goal_frame_view, false);
    const bool minigame = game_type == ghud_game_minigame;
    if (minigame) {
        set_shot_stats(ghud_shot_stats_t{});
        for (u32 id : {ghud_browse_hint_view, ghud_item_view, ghud_item_hint_view}) show_view(id, false);
    }
    show_view(ghud_stats_view, minigame);
    set_timer(-1.0f);
    for (u32 i = 0; i < ghud_tip_count; ++i) {
        tip_time[i] = ghud_tip_unset;
        show_view(ghud_tip_view + i, false);
        show_view(ghud_tip_box_view + i, false);
    }
}

void ghudhdl_t::handler()
{
    ggrouphdl_t::handler();
    const f32 dt = host->sys_get_lastdelta();
    // This timer and the browser's run on while the world is frozen, as they come before the check
    // below.
    bullet_view_time -= dt;
    if (browse) {
        browse_time += dt;
        // Past the linger time this asks again on each call. The first request sends the panel
        // out; the repeats make it the pending group as well, which doubles the slide's speed, and
        // on_slide_done drops that request through reset_groups.
        if (browse_time > ghud_browse_linger) scroll(ghud_item_group);
    }
    const game_bridge_t* bridge = game_get_bridge();
    if (!bridge || !bridge->scene_ready || game_world_frozen()) return;
    advance(dt);
    if (menu_open) return;
    update_readouts();
}

void ghudhdl_t::advance(f32 dt)
{
    step_tips(dt);
    step_message(dt);
    step_crosshair(dt);
}

void ghudhdl_t::pre_wdraw()
{
    ggrouphdl_t::pre_wdraw();
    locked_entity_t<hud_closeup_t> range(game_get_bridge(), slot_test_range);
    if (range.entity) range.entity->draw_closeup(const_cast<ui_context_t*>(ui_context()));
}

// ---- Compass, wind and clock ---------------------------------------------------------------------

void ghudhdl_t::update_readouts()
{
    const game_bridge_t* bridge = game_get_bridge();
    // Gathered in two scopes, so that each locked_entity_t ends before the next begins and before
    // a view is written. show_readouts then works from these values alone, the flags telling which
    // of them were found.
    ghud_readings_t readings;
    {
        locked_entity_t<object_e> avatar(bridge, slot_avatar);
        if (avatar.entity) {
            readings.heading_known = true;
            readings.yaw = avatar.entity->angles.y;
        }
    }
    {
        locked_entity_t<env_processor_t> environment(bridge, slot_environment);
        if (const env_processor_t* env = environment.entity) {
            readings.weather_known = true;
            readings.wind_dir = env->wind_dir;
            readings.wind_class = env->wind_class;
            readings.time_of_day = env->time_of_day;
        }
    }
    show_readouts(readings);
}

// A reading that is not known leaves its views as they were. The wind arrow needs both, because
// its angle is relative to where the hunter looks.
void ghudhdl_t::show_readouts(const ghud_readings_t& r)
{
    if (r.heading_known) {
        if (auto* compass = dynamic_cast<ui_arrow_t*>(view(ghud_compass_view)))
            (void)compass->set_value(static_cast<f32>(ghud_heading(r.yaw)));
    }
    if (!r.weather_known) return;
    if (r.heading_known) {
        if (auto* arrow = dynamic_cast<ui_arrow_t*>(view(ghud_wind_arrow_view)))
            (void)arrow->set_value(static_cast<f32>(ghud_wind_angle(r.yaw, r.wind_dir)));
    }
    write(ghud_wind_text_view, wind_keys[r.wind_class < wind_key_count ? r.wind_class : wind_key_count - 1]);
    char clock[64];
    ghud_clock_text(r.time_of_day, clock, sizeof clock);
    write(ghud_clock_view, clock);
}

// ---- Tips and message line -----------------------------------------------------------------------

void ghudhdl_t::show_tip(u32 i)
{
    if (i >= ghud_tip_count) return;
    show_view(ghud_tip_view + i, true);
    write_box(ghud_tip_box_view + i, 255u);
    show_view(ghud_tip_box_view + i, true);
    // A full life; the text follows with the next step_tips, which writes it for each tip with
    // life left.
    tip_time[i] = 1.0f;
}

// A tip lives 8 s: opaque while its life is at least 0.5, then fading out.
void ghudhdl_t::step_tips(f32 dt)
{
    for (u32 i = 0; i < ghud_tip_count; ++i) {
        if (tip_time[i] <= 0.0f) continue;
        const f32 t = tip_time[i] - dt * ghud_tip_rate;
        tip_time[i] = t;
        if (t < 0.0f) {
            show_view(ghud_tip_view + i, false);
            show_view(ghud_tip_box_view + i, false);
            continue;
        }
        // The factor 510 meets full opacity at half a life: 0.5 gives 255 and 0.25 gives 128.
        const u32 alpha = t >= ghud_tip_opaque ? 255u : static_cast<u32>(std::lround(t * 510.0f));
        char line[ghud_line_size + 32];
        std::snprintf(line, sizeof line, "<color value=%02xffffff>%s", alpha, ghud_tip_texts[i]);
        write(ghud_tip_view + i, line);
        write_box(ghud_tip_box_view + i, alpha);
    }
}

void ghudhdl_t::message(const char* text, f32 seconds)
{
    strncpy_term(message_text, text ? text : "", sizeof message_text);
    message_time = ghud_message_seconds(message_text, seconds);
    write_message(message_text);
}

// The message line's text and its box, whose alpha follows the text's (0 to 255), so that the
// box fades with the words and goes with them; a line with nothing to say is hidden with its
// box, so that no empty bar stands on the HUD.
void ghudhdl_t::write_message(const char* text, u32 alpha) const
{
    write(ghud_message_view, text);
    write_box(ghud_message_box_view, alpha);
    bool blank = true;
    // Only spaces count as blank: the " " that ends a message hides both views, while a fading
    // line begins with its colour tag and stays shown.
    for (const char* c = text; *c && blank; ++c) blank = *c == ' ';
    show_view(ghud_message_view, !blank);
    show_view(ghud_message_box_view, !blank);
}

// The dark box behind a line, at the alpha of the line's text (0 to 255). The box's value is its
// picture, a '|' and its alpha: the picture stays.
void ghudhdl_t::write_box(u32 box_view, u32 alpha) const
{
    ui_view_t* box = view(box_view);
    if (!box) return;
    char value[ghud_line_size] = {};
    (void)box->get_value("value", value, sizeof value);
    // What stands before the bar is left in place and the rest is written over: with "box|80" the
    // bar is at 3, and the new alpha goes in from there.
    const char* bar = std::strchr(value, '|');
    const size_t at = bar ? static_cast<size_t>(bar - value) : 0;
    std::snprintf(value + at, sizeof value - at, "|%02x", (alpha > 255u ? 255u : alpha) * ghud_message_box_alpha / 255u);
    (void)box->set_value("value", value);
}

// Plain until its last ghud_message_fade seconds, then fading; a blank line at the end. The
// alpha always takes two digits, so that the colour keeps its eight.
void ghudhdl_t::step_message(f32 dt)
{
    if (message_time <= 0.0f) return;
    message_time -= dt;
    if (message_time <= 0.0f) {
        write_message(" ");
    } else if (message_time <= ghud_message_fade) {
        // 51 for each second reaches full opacity at 5 seconds; 2.5 seconds left give 127 after
        // truncation. The cap below keeps a longer fade within two hex digits.
        u32 alpha = static_cast<u32>(message_time * 51.0f);
        if (alpha > 255u) alpha = 255u;
        char line[ghud_line_size + 32];
        std::snprintf(line, sizeof line, "<color value=%02xffffff>%s", alpha, message_text);
        write_message(line, alpha);
    }
}

// ---- Panels and crosshair ------------------------------------------------------------------------

void ghudhdl_t::fade_panel(bool on)
{
    bullet_view = on;
    bullet_view_time = ghud_panel_fade;
    show_view(ghud_panel_view, !on);
}

void ghudhdl_t::show_crosshair(bool on)
{
    if (crosshair_switched_off()) return;
    if (on) {
        if (cross_fade != -1) {
            // A fade-out (1) turned round keeps its present opacity: at progress 0.3 the crosshair
            // stands at 0.7, so the fade-in (-1) goes on from 0.7. From rest it begins at nothing.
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
    if (crosshair_switched_off()) return;
    if (cross_fade == 0) {
        // Switched on again (or at the start) while it counts as shown: it shows at once.
        ui_view_t* crosshair = view(ghud_crosshair_view);
        if (cross_on && crosshair && !crosshair->shown) {
            (void)crosshair->set_value("value", "ffffffff");
            crosshair->show(true);
        }
        return;
    }
    cross_progress += ghud_crosshair_rate * dt;
    const bool done = cross_progress >= 1.0f;
    if (done) {
        cross_progress = 1.0f;
        // Negative is the fade-in. A fade-out therefore clears cross_on at its end, not at its
        // start.
        cross_on = cross_fade < 0;
    }
    // The two directions mirror each other: at progress 0.25 a fade-out gives 191, written
    // "bfffffff", and a fade-in gives 63, written "3fffffff".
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
    // Hides the view alone and leaves cross_on and the fade as they are. A crosshair that counts
    // as shown therefore comes back with the next step_crosshair, unless the player has it
    // switched off.
    show_view(ghud_crosshair_view, false);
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
    // The glyphs replace everything after the last bar: "a|b|c|ii" with three of 'i' becomes
    // "a|b|c|iii", and a count of 0 leaves that field empty. Glyphs that do not fit the buffer are
    // dropped.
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
    show_view(ghud_weapon_view, weapon != nullptr);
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
    // The line ends in a bar with nothing after it, the field for set_ammo: a change of weapon
    // clears the glyphs until set_ammo is called again.
    write(ghud_ammo_view, line);
}

void ghudhdl_t::set_item(const def_obj_t* item)
{
    show_view(ghud_item_view, item != nullptr);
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
    // Sends an open panel out before its linger time is over. With the panel closed, a scroll
    // would bring it in without browse set, and neither handler nor on_slide_done would put it
    // away.
    if (browse) scroll(ghud_item_group);
}

void ghudhdl_t::next_item()
{
    browse_step(1);
}

void ghudhdl_t::prev_item()
{
    browse_step(-1);
}

// One row forward or back over the real rows, wrapping; the first step slides the panel in.
void ghudhdl_t::browse_step(i32 step)
{
    auto* list = dynamic_cast<ui_list_t*>(view(ghud_item_list_view));
    // Steps are ignored while the panel slides, so the selection cannot change on its way out,
    // just before on_slide_done reads it.
    if (panel_sliding || item_count == 0 || !list || list->selection < 0) return;
    if (!browse) {
        browse = true;
        show_view(ghud_item_panel_view, true);
        if (ui_view_t* dim = view(ghud_browse_dim_view)) dim->activate(false);
        scroll(ghud_item_group);
    } else {
        const i32 count = static_cast<i32>(item_count);
        // The remainder of a negative number is negative, so count is added before the second one:
        // of 5 rows, a step back from row 0 gives -1, then 4; a step on from row 4 gives 0.
        const i32 row = ((list->selection + step) % count + count) % count;
        (void)list->select_item(row, true);
    }
    browse_time = 0.0f;
}

void ghudhdl_t::on_slide_start(i32 id, u8 state)
{
    if (id != ghud_item_group) return;
    // state is the one before the slide: with 1 the panel is leaving and the hint returns, with 0
    // it is coming in and the hint goes.
    show_view(ghud_browse_hint_view, state == 1);
    panel_sliding = true;
}

void ghudhdl_t::on_slide_done(i32 id, u8 state)
{
    if (browse && state == 0) {
        show_view(ghud_item_panel_view, false);
        // Cleared before reset_groups, which reports the same arrival again while the slide is
        // still current: with browse already false, that second notice skips this block, and the
        // hands get the item once.
        browse = false;
        // Forgets the request that handler repeated during the slide out; left waiting, it would
        // bring the panel straight back in.
        reset_groups();
        // The item browsed to goes into the hands once the panel is out of the way.
        const auto* list = dynamic_cast<const ui_list_t*>(view(ghud_item_list_view));
        locked_entity_t<hud_hands_t> hands(game_get_bridge(), slot_avatar);
        if (list && list->selection >= 0 && hands.entity) hands.entity->select_item(list->selection);
    }
    if (id == ghud_item_group) panel_sliding = false;
}

// ---- Trophy --------------------------------------------------------------------------------------

void ghudhdl_t::show_trophy(bool shown_on, const def_obj_t* trophy)
{
    if (!shown_on) {
        show_view(ghud_trophy_view, false);
        return;
    }
    if (!trophy) return;
    char text[512];
    const def_obj_t* context = game_get_context();
    pprofile_t* profile = game_get_profile();
    const def_obj_t* hunter = profile ? profile->get_hunter() : nullptr;
    format_translated(text, sizeof text, "@@g_tr_freehunt@@",
                      {fmt_value_t(text_of(hunter, "name", "")), fmt_value_t(text_of(context, "area_name", ""))});
    write(ghud_trophy_title_view, text);
    std::snprintf(text, sizeof text, "%s (%s)", text_of(trophy, "species_name", ""), text_of(trophy, "type_name", ""));
    write(ghud_trophy_title_view + 4, text);
    write(ghud_trophy_title_view + 1, text_of(trophy, "kill_time_human", ""));
    write(ghud_trophy_title_view + 2, text_of(trophy, "shoot_by", ""));
    const f64 yards = static_cast<f64>(trophy->get_real("shoot_distance", 0.0f) * ghud_yards_per_unit);
    format_translated(text, sizeof text, "@@g_tr_dist@@", {fmt_value_t(yards)});
    write(ghud_trophy_title_view + 3, text);
    show_view(ghud_trophy_view, true);
}

// ---- Level views -----------------------------------------------------------------------------------

void ghudhdl_t::show(bool on)
{
    if (!window_item) return;
    if (on) (void)ui_wshow(window_item, 0);
    else (void)ui_whide(window_item);
}

void ghudhdl_t::set_shot_stats(const ghud_shot_stats_t& stats)
{
    shot_stats = stats;
    char text[32];
    std::snprintf(text, sizeof text, "%d", stats.score);
    write(ghud_score_view, text);
    // The accuracy is a fraction: 0.375 becomes 37.5 and is rounded to 38%.
    std::snprintf(text, sizeof text, "%d%%", static_cast<i32>(std::lround(stats.accuracy * 100.0f)));
    write(ghud_hits_view, text);
}

void ghudhdl_t::set_timer(f32 seconds)
{
    timer_seconds = seconds;
    ui_view_t* timer = view(ghud_timer_view);
    if (!timer) return;
    if (seconds < 0.0f) {
        timer->show(false);
        return;
    }
    timer->show(true);
    char text[32];
    ghud_timer_text(seconds, text, sizeof text);
    (void)timer->set_value("value", text);
}

void ghudhdl_t::update_level_views(i32 code)
{
    show_view(ghud_goal_frame_view, code == ghud_goal_code);
    // The prompt shows and hides with its frame.
    show_view(ghud_prompt_view, code != -1);
    ui_view_t* frame = view(ghud_prompt_frame_view);
    if (code == -1) {
        if (frame) frame->show(false);
        return;
    }
    // Tested before the frame is shown further down: a frame still hidden means that the prompt is
    // just appearing, so the tip is not started over on each call while the prompt stays up.
    if (frame && !frame->shown && tip_time[1] < 2.0f) show_tip(1);
    char look[16];
    std::snprintf(look, sizeof look, "%u", static_cast<u32>(code));
    if (ui_view_t* prompt = view(ghud_prompt_view)) (void)prompt->set_value("look", look);
    if (frame) frame->show(true);
    if (code != ghud_goal_code) return;
    auto* list = dynamic_cast<ui_list_t*>(view(ghud_goal_list_view));
    locked_entity_t<hud_goal_list_t> level(game_get_bridge(), slot_level_ctrl);
    if (list && level.entity) level.entity->fill_goal_list(list);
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
    // The answer tells whether a HUD was reached, not whether its crosshair was visible.
    if (!hud) return false;
    hud->hide_crosshair();
    return true;
}
