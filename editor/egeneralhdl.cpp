/*
 * Fills the dialog's views from the bound mission object and writes edits straight back to it.
 * on_wshow goes from the area's definition to its weathers and stops early when either is missing,
 * while handle turns view events into values under the matching keys. The start hour also goes
 * through show_time, which moves the world's clock when there is an environment. Without a bound
 * object on_wshow fills nothing and handle stores nothing.
 */
#include "editor/egeneralhdl.h"

#include "editor/eprop_views.h"
#include "editor/mission_file.h"
#include "environment/environment.h"
#include "module/base/cache_item.h"
#include "module/base/mission_area.h"
#include "module/base/mission_values.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_item.h"
#include "tolv/lcl.h"
#include "tolv/vtext.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr u32 path_size = 160;        // "map_areas.<area>.weather"
constexpr u32 hunter_name_size = 256;       // the hunter's translated name

// Null without a bridge, with an empty environment slot, or when the slot's entity is of another
// type, so callers test the result once.
env_processor_t* environment_of(const game_bridge_t* bridge)
{
    c_item_t* item = bridge ? bridge->get(slot_environment) : nullptr;
    return item ? dynamic_cast<env_processor_t*>(entity_of(item)) : nullptr;
}

// The key an input line of the dialog writes, or null for other views.
const char* key_of_input(u32 view_id)
{
    // The null for other views is what keeps handle from storing their text under some key.
    switch (view_id) {
    case egeneral_name_view: return "name";
    case egeneral_briefing_view: return "briefing";
    case egeneral_author_view: return "author";
    case egeneral_password_view: return "password";
    default: return nullptr;
    }
}

// Whether the view is the weather drop-down or the list inside it, which reports the choice.
bool weather_view(const basehdl_t* hdl, const ui_view_t* view)
{
    const ui_view_t* dropdown = eprop_view(hdl, egeneral_weather_view);
    return view->id == egeneral_weather_view || (dropdown && view->group == dropdown);
}

}  // namespace

egeneralhdl_t::egeneralhdl_t() = default;

const char* egeneralhdl_t::hour_label(i32 time)
{
    // A negative time also lands on the last row: 3 gives row 3, while -1 and 40 both give row 16.
    const i32 row = time >= 0 && time <= egeneral_last_hour_row ? time : egeneral_last_hour_row;
    return env_start_hours[row].label;
}

void egeneralhdl_t::show_time(i32 row)
{
    eprop_set_value(eprop_view(this, egeneral_time_label_view), hour_label(row));
    // The same clamp as in hour_label, so the label and the world's clock agree on the hour and
    // the table is never read outside its rows.
    const i32 shown = row >= 0 && row <= egeneral_last_hour_row ? row : egeneral_last_hour_row;
    if (env_processor_t* env = environment_of(game_get_bridge()))
        env->set_time_of_day(static_cast<f32>(env_start_hours[shown].value));
}

void egeneralhdl_t::on_wcreate()
{
    eprophdl_t::on_wcreate();
    (void)set_silent_id(egeneral_time_view);
    (void)set_accept_id(egeneral_close_view);
}

void egeneralhdl_t::on_wshow()
{
    ui_handler_t::on_wshow();
    if (!bound) return;
    // The lock stays held to the end of the method, because the area and weather pointers below
    // point into the locked definitions.
    res_lock_t defs(game_defs);
    const auto* games = defs.get<def_pool_t>();

    eprop_set_input(eprop_view(this, egeneral_name_view), bound->get_dvalue("name", ""));

    // A name the level refuses names no area here either (mission_area): "cannot find" it.
    char path[path_size];
    (void)v_snprintf0(path, sizeof path, "map_areas.%s", bound->get_dvalue("area", ""));
    const def_obj_t* area = mission_area(games, bound->get_dvalue("area", ""));
    eprop_set_value(eprop_view(this, egeneral_area_view), area ? area->get_dvalue("name", "") : "");
    const def_obj_t* weathers = area ? area->find("weather") : nullptr;
    if (!weathers) {
        // The path is lengthened only when the area exists, so the message names the object that
        // is really missing: the area itself or its "weather" child.
        if (area) (void)v_snprintf0(path, sizeof path, "map_areas.%s.weather", bound->get_dvalue("area", ""));
        error("cannot find %s", path);
        return;
    }
    if (fill_list_from_def(egeneral_weather_view, weathers, nullptr)) {
        // The stored weather is chosen as the player would choose it, so that a mission without
        // one, or with one the area no longer has, takes the weather the dialog shows.
        const bool was_muted = mute;
        // Muted only around the selection made by code; the earlier state is put back afterwards
        // instead of a plain false, so a caller's own muting survives.
        mute = true;
        (void)select_list_text(egeneral_weather_view, bound->get_dvalue("weather", ""));
        mute = was_muted;
    }

    eprop_set_input(eprop_view(this, egeneral_briefing_view), bound->get_dvalue("briefing", ""));

    // The name is stored before the input line is filled from the same key, so the line and the
    // mission agree even if the player never edits it.
    if (!bound->get_value("author")) {
        pprofile_t* profile = game_get_profile();
        const def_obj_t* hunter = profile ? profile->get_hunter() : nullptr;
        char name[hunter_name_size];
        (void)lcl_translate(hunter ? hunter->get_dvalue("name", "") : "", name, static_cast<i32>(sizeof name));
        (void)bound->set_value("author", name);
    }
    eprop_set_input(eprop_view(this, egeneral_author_view), bound->get_dvalue("author", ""));
    eprop_set_input(eprop_view(this, egeneral_password_view), bound->get_dvalue("password", ""));

    // The row of the hour the level takes, as the missions screen shows it.
    const i32 time = static_cast<i32>(mission_time_row(bound, mission_start_time));
    ui_view_t* slider = eprop_view(this, egeneral_time_view);
    // The slider ends at row 15 although the hour table has a row 16, so the range is set before
    // the slider is placed. show_time copes with either row.
    eprop_set_range(slider, 0, egeneral_last_time);
    eprop_place_slider(slider, time);
    show_time(time);

    eprop_set_checked(eprop_view(this, egeneral_dangerous_view), bound->get_bool("dangerous_animals", false));
}

bool egeneralhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    // The base class sees the event first; its result is the answer for whatever this dialog does
    // not handle itself.
    const bool base = basehdl_t::handle(view, code, param);
    if (!view) return base;
    if (eprop_escape(this, view, code, param)) {
        // Escape goes through the close button where possible; the window is hidden directly only
        // when the press fails.
        if (!eprop_press(this, egeneral_close_view)) (void)ui_whide(window_item);
        return true;
    }
    const char* input_key = key_of_input(view->id);
    if (code == ui_act_validate && param && (view->kind & ui_kind_inputline)) {
        // Every text of the dialog is written between double quotes.
        param->text.accept = eprop_quote_free(param->text.text);
        return true;
    }
    if (code == ui_act_text_changed && input_key) {
        if (bound && param) (void)bound->set_value(input_key, param->text.text ? param->text.text : "");
        return true;
    }
    if (code == ui_act_item_selected && weather_view(this, view)) {
        if (bound && param) (void)bound->set_value("weather", param->item.text ? param->item.text : "");
        return true;
    }
    if (code != ui_act_activate) return base;
    switch (view->id) {
    case egeneral_close_view: (void)ui_whide(window_item); return true;
    case egeneral_time_view: {
        if (!bound || !param) return true;
        i32 row = param->value;
        // Keeps the stored row within the slider: -2 becomes 0 and 18 becomes 15. What is stored
        // is the row number, not the hour, and the same clamped row goes to show_time.
        row = row < 0 ? 0 : (row > egeneral_last_time ? egeneral_last_time : row);
        (void)bound->set_int("time", row);
        show_time(row);
        return true;
    }
    case egeneral_dangerous_view:
        if (bound && param) (void)bound->set_bool("dangerous_animals", param->checked != 0);
        return true;
    default: return base;
    }
}
