/*
 * Edits a mission's species slots, bonuses and warning distance, writing changes straight into the
 * bound object. on_wcreate builds the slot lists once, and on_wshow loads the stored values into
 * the views and into bonus_on, which toggle_bonus then keeps in step with the object. Numbers are
 * asked for in an input box that answers later: the opener records its question in pending, and
 * handler collects the answer once the box is closed. Bonuses that exclude each other are switched
 * off through press_bonus, which leads back to toggle_bonus.
 */
#include "editor/egoalhdl.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "editor/eprop_views.h"
#include "module/base/cache_item.h"
#include "module/base/checked_format.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/vtext.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr u32 key_size = 64;           // "bonus_<key>_param"
constexpr u32 markup_size = 512;       // a bonus button's mark-up
constexpr u32 number_size = 16;        // an int as text
constexpr u32 warning_size = 256;      // the warning button's text
constexpr const char* light_on = "<img src=/materials/ui/light_on.mat>";
constexpr const char* light_off = "<img src=/materials/ui/light_off.mat>";
constexpr const char* not_used_label = "@@e_go_notused@@";
constexpr const char* any_species_label = "@@e_go_anyspecies@@";
constexpr const char* any_species = "*";
constexpr const char* slot_keys[3] = {"slot0", "slot1", "slot2"};

// The vital bonuses exclude each other; one switched on switches off the first other one that is
// on, in this order.
constexpr i32 vital_rows[] = {goal_row_vitalhit, goal_row_vitalhead, goal_row_vitalheart, goal_row_vitalspine,
                              goal_row_vitallungs};

// The order of vital_rows matters only to the switching off in toggle_bonus; here it is a plain
// membership test.
bool vital(i32 row)
{
    for (const i32 v : vital_rows)
        if (v == row) return true;
    return false;
}

// The integer the player typed: leading blanks and a sign allowed, digits up to the first other
// character, 0 without any; beyond the range of an int it stops at the range's end.
i32 typed_int(const char* text)
{
    errno = 0;
    const long n = std::strtol(text ? text : "", nullptr, 10);
    // Where long is wider than int, the value must be cut before the cast: 3000000000 becomes
    // INT_MAX. Where both are 32 bits, strtol has already stopped at the same limits.
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<i32>(n);
}

// Builds the key of the on/off flag, or with param the key of the bonus's number. The row is not
// checked here, so callers must pass a valid index of level_goal_table.
void bonus_key(char* out, u32 size, i32 row, bool param)
{
    (void)v_snprintf0(out, size, param ? "bonus_%s_param" : "bonus_%s", level_goal_table[row].key);
}

// Null for a missing view as well as for one that is not a drop-down, since dynamic_cast passes
// null through.
ui_list_t* list_of(const ui_view_t* view)
{
    const auto* dropdown = dynamic_cast<const ui_dropdown_t*>(view);
    return dropdown ? dropdown->get_list() : nullptr;
}

}  // namespace

egoalhdl_t::egoalhdl_t() : bonus_on{} {}

void egoalhdl_t::on_wcreate()
{
    eprophdl_t::on_wcreate();
    (void)set_accept_id(egoal_close_view);
    pending = egoal_pending_none;
    res_lock_t defs(game_defs);
    const auto* games = defs.get<def_pool_t>();
    const def_obj_t* species = games ? games->find("species") : nullptr;
    for (const u32 id : egoal_slot_views) {
        // A slot whose list could not be filled gets neither of the two extra rows.
        if (!fill_list_from_def(id, species, nullptr)) continue;
        ui_list_t* list = list_of(eprop_view(this, id));
        if (!list) continue;
        // This row must stay at index 0: on_wshow falls back to it when a stored species is not in
        // the list.
        ui_list_item_t none;
        none.pml = not_used_label;
        none.text = "";
        none.active = true;
        none.mask = ui_item_pml | ui_item_active | ui_item_text;
        (void)list->insert_item(&none, 0);
        // Goes in at index 1, after the row above, which leaves the species from the definitions
        // starting at index 2.
        ui_list_item_t any;
        any.pml = any_species_label;
        any.text = any_species;
        any.active = true;
        any.mask = ui_item_pml | ui_item_active | ui_item_text;
        (void)list->insert_item(&any, 1);
    }
}

void egoalhdl_t::on_wshow()
{
    ui_handler_t::on_wshow();
    pending = egoal_pending_none;   // a question of an earlier showing is never collected now
    if (!bound) return;
    const bool was_muted = mute;
    mute = true;
    for (u32 k = 0; k < 3; ++k) {
        ui_list_t* list = list_of(eprop_view(this, egoal_slot_views[k]));
        if (!list) continue;
        // Selected with notification, so that a species the lists lack is written as "".
        ui_list_key_t key{bound->get_dvalue(slot_keys[k], ""), false, ui_item_text};
        const i32 found = list->find_item(&key, 0);
        // An empty list has no row to fall back to, so nothing is selected and the stored value
        // stays as it is.
        if (list->item_count() > 0) (void)list->select_item(found >= 0 ? found : 0, true);
    }
    mute = was_muted;

    char key[key_size];
    for (i32 b = 0; b < level_mission_bonus_rows; ++b) {
        bonus_key(key, sizeof key, b, false);
        // Loaded before show_bonus, which picks the light from bonus_on and not from the bound
        // object.
        bonus_on[b] = bound->get_bool(key, false) ? 1 : 0;
        show_bonus(b, b == goal_row_timelimit);
        // One byte of the tooltip is held back for the terminator written at the end of the copy,
        // so a long label is cut.
        if (ui_view_t* button = eprop_view(this, egoal_bonus_view + static_cast<u32>(b)))
            *v_stpncpy(button->tooltip, level_goal_table[b].label, sizeof button->tooltip - 1) = '\0';
    }
    show_warning(bound->get_int("warn_distance", 0));
}

void egoalhdl_t::show_bonus(i32 b, bool with_time)
{
    ui_view_t* button = eprop_view(this, egoal_bonus_view + static_cast<u32>(b));
    if (!button) return;
    char markup[markup_size];
    i32 n = v_snprintf0(markup, sizeof markup, "%s|<align hstyle=right vstyle=bottom>%s</align>", level_goal_table[b].icon,
                        bonus_on[b] ? light_on : light_off);
    // n is where the time is appended, over the first part's terminator. Checking it against the
    // buffer size keeps both the offset and the remaining size valid; if the first part failed or
    // did not fit, the time is left out.
    if (with_time && n > 0 && static_cast<u32>(n) < sizeof markup) {
        char key[key_size];
        bonus_key(key, sizeof key, b, true);
        i32 seconds = bound ? bound->get_int(key, 0) : 0;
        // Shown as minutes and seconds: 125 gives 02:05. A negative stored time is shown as 00:00
        // without changing the stored value.
        if (seconds < 0) seconds = 0;
        (void)v_snprintf0(markup + n, sizeof markup - static_cast<u32>(n), "<ret><align hstyle=center>%02d:%02d</align>",
                          seconds / 60, seconds % 60);
    }
    eprop_set_value(button, markup);
}

void egoalhdl_t::show_warning(i32 distance)
{
    ui_view_t* button = eprop_view(this, egoal_warning_view);
    if (!button) return;
    // A negative distance is shown as off too, although collect_warning stores it as typed.
    if (distance <= 0) {
        eprop_set_value(button, "@@e_go_warndist_off@@");
        return;
    }
    // The translation is data: the checked formatter shows it as it stands when its conversions
    // do not fit the one distance it is given.
    char text[warning_size];
    (void)checked_format(text, sizeof text, "@@e_go_warndist@@", {distance});
    eprop_set_value(button, text);
}

i32 egoalhdl_t::slot_of(const ui_view_t* view) const
{
    for (u32 k = 0; k < 3; ++k) {
        const ui_view_t* dropdown = eprop_view(this, egoal_slot_views[k]);
        // The choice may be reported by the drop-down or by the list inside it, whose group is the
        // drop-down; both give the same slot.
        if (view->id == egoal_slot_views[k] || (dropdown && view->group == dropdown)) return static_cast<i32>(k);
    }
    return -1;
}

void egoalhdl_t::press_bonus(i32 b)
{
    // Switches a bonus as a click on its button would. If the press fails, the bonus is toggled
    // directly, so the exclusions and the stored flag still hold.
    if (!eprop_press(this, egoal_bonus_view + static_cast<u32>(b))) toggle_bonus(b);
}

void egoalhdl_t::toggle_bonus(i32 b)
{
    if (!bound || b < 0 || b >= level_mission_bonus_rows) return;
    // Flipped before anything else, because the button, the stored flag and the exclusions below
    // all work from the new state.
    bonus_on[b] = bonus_on[b] ? 0 : 1;
    show_bonus(b, false);
    char key[key_size];
    bonus_key(key, sizeof key, b, false);
    (void)bound->set_bool(key, bonus_on[b] != 0);
    // Switching off ends here. This also stops the exclusions from bouncing: when sniper goes on
    // and presses stealth, the nested call turns stealth off and returns without pressing sniper
    // again.
    if (!bonus_on[b]) return;
    if (b == goal_row_timelimit) {
        char number[number_size];
        // The box opens with the stored time, or 0 when there is none. The key buffer is reused,
        // which is fine because the flag has already been written.
        bonus_key(key, sizeof key, b, true);
        (void)v_snprintf0(number, sizeof number, "%d", bound->get_int(key, 0));
        game_inputbox("@@e_go_timebonuscaption@@", number, 1, 0, 3);
        // The method returns while the box is still open; handler finds the answer later and uses
        // this mark to pass it to collect_time.
        pending = egoal_pending_time;
    }
    // Sniper and stealth exclude each other, and so do the vital bonuses. The flag of the bonus
    // just switched on is already set, so only the other one needs a press.
    if (b == goal_row_sniper && bonus_on[goal_row_stealth]) press_bonus(goal_row_stealth);
    else if (b == goal_row_stealth && bonus_on[goal_row_sniper]) press_bonus(goal_row_sniper);
    else if (vital(b)) {
        for (const i32 v : vital_rows)
            if (v != b && bonus_on[v]) {
                press_bonus(v);
                break;
            }
    }
}

bool egoalhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool base = basehdl_t::handle(view, code, param);
    if (!view) return base;
    if (eprop_escape(this, view, code, param)) {
        if (!eprop_press(this, egoal_close_view)) (void)ui_whide(window_item);
        return true;
    }
    if (code == ui_act_item_selected) {
        // The slot index picks the key: a choice in the second drop-down has index 1 and is
        // written to "slot1". Selections from other views get -1 and keep the base class's answer.
        const i32 slot = slot_of(view);
        if (slot < 0) return base;
        if (bound && param) (void)bound->set_value(slot_keys[slot], param->item.text ? param->item.text : "");
        return true;
    }
    if (code != ui_act_activate) return base;
    if (view->id == egoal_close_view) {
        (void)ui_whide(window_item);
        return true;
    }
    if (view->id == egoal_warning_view) {
        if (!bound) return true;
        char number[number_size];
        (void)v_snprintf0(number, sizeof number, "%d", bound->get_int("warn_distance", 0));
        // Any text: a negative distance is stored as typed.
        game_inputbox("@@e_go_warndistcaption@@", number, 1, 0, 0);
        pending = egoal_pending_warning;
        return true;
    }
    // The bonus buttons have consecutive ids in table order, so the distance from the first id is
    // the row. Testing the lower bound first keeps the unsigned subtraction from wrapping.
    if (view->id >= egoal_bonus_view && view->id < egoal_bonus_view + level_mission_bonus_rows) {
        toggle_bonus(static_cast<i32>(view->id - egoal_bonus_view));
        return true;
    }
    return base;
}

void egoalhdl_t::handler()
{
    eprophdl_t::handler();
    if (pending == egoal_pending_none) return;
    const u32 answer = game_inputbox_result();
    // While the box is open pending is kept, so a later call asks again.
    if (answer == box_open) return;
    // Whatever the answer, the question is over: a later box of another screen is never taken
    // for it.
    const i32 asked = pending;
    // Cleared before collecting, so an answer is used once even if collecting presses a button
    // that runs toggle_bonus.
    pending = egoal_pending_none;
    if (asked == egoal_pending_time) collect_time(answer, game_inputbox_text());
    else collect_warning(answer, game_inputbox_text());
}

void egoalhdl_t::collect_time(u32 answer, const char* text)
{
    if (answer & box_first) {
        if (!bound) return;
        i32 seconds = typed_int(text);
        // Only the upper end is limited here; text without digits gives 0, which is stored as the
        // time.
        if (seconds > egoal_longest_time) seconds = egoal_longest_time;
        char key[key_size];
        bonus_key(key, sizeof key, goal_row_timelimit, true);
        (void)bound->set_int(key, seconds);
        // Redraws the button with the new time, which toggle_bonus left out when it switched the
        // bonus on.
        show_bonus(goal_row_timelimit, true);
        return;
    }
    // Without a limit the time bonus goes off again.
    if (bonus_on[goal_row_timelimit]) press_bonus(goal_row_timelimit);
}

void egoalhdl_t::collect_warning(u32 answer, const char* text)
{
    if (!(answer & box_first) || !bound) return;
    i32 distance = typed_int(text);
    if (distance > egoal_farthest_warning) distance = egoal_farthest_warning;
    // Zero is stored as a missing key, which reads back as 0 through the default. Text without
    // digits, such as "abc", therefore removes the warning too.
    if (distance == 0) (void)bound->remove("warn_distance");
    else (void)bound->set_int("warn_distance", distance);
    // Shows the limited value and not the typed one, so the button matches what was stored.
    show_warning(distance);
}
