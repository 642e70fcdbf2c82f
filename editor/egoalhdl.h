// The goals dialog: edits the mission's "goals" object (three species slots, the nine bonuses
// the mission switches, the time bonus's limit and the warning distance); registered as
// "ui.handler.edit.goal_prop", layout "/ui/egoal.esc".
#pragma once

#include "editor/eprophdl.h"
#include "module/base/level_goals.h"

// View ids of "/ui/egoal.esc".
constexpr u32 egoal_close_view = 1;          // button: hides the dialog
constexpr u32 egoal_warning_view = 5;        // button: asks for the warning distance
constexpr u32 egoal_slot_views[3] = {10, 20, 30};   // drop-downs of "slot0" to "slot2"
constexpr u32 egoal_bonus_view = 100;        // bonus row b is the button 100 + b

constexpr i32 egoal_longest_time = 3599;     // s: the time bonus's limit shows as at most 59:59
constexpr i32 egoal_farthest_warning = 4000; // world units of the warning distance

// What the open input box asks for.
enum egoal_pending_t : i32 {
    egoal_pending_none,
    egoal_pending_time,       // the time bonus's limit in seconds
    egoal_pending_warning,    // the warning distance
};

// Every change is written into the bound "goals" object at once; the two numbers are asked in
// the module's input box, whose answer the frame handler collects.
class egoalhdl_t : public eprophdl_t {
public:
    u8 bonus_on[level_mission_bonus_rows];   // 1 while the bonus of the row is switched on
    i32 pending = egoal_pending_none;        // egoal_pending_t: the question the input box holds

    egoalhdl_t();

    // Fills the slot lists: "not used" (text ""), "any species" ("*"), then every species of
    // "/defs/game.def".
    void on_wcreate() override;
    // Shows the slots, bonuses and warning distance of the bound object; a slot naming a species
    // the lists lack becomes "".
    void on_wshow() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    // Collects the input box's answer.
    void handler() override;

    // Switches bonus row b (0 to 8) over as its button does: writes "bonus_<key>", asks for the
    // time limit when the time bonus comes on, and switches a rival bonus off.
    void toggle_bonus(i32 b);

private:
    // The bonus button's mark-up: the row's icon and its light, for the time bonus with the
    // limit as minutes and seconds when with_time.
    void show_bonus(i32 b, bool with_time);
    // The warning button's text for a distance: the distance when above 0, else "off".
    void show_warning(i32 distance);
    // The slot (0 to 2) whose drop-down, or the list inside it, the view is; -1 for none.
    i32 slot_of(const ui_view_t* view) const;
    // Presses the bonus button of row b from code, muted; toggles directly without the button.
    void press_bonus(i32 b);
    void collect_time(u32 answer, const char* text);
    void collect_warning(u32 answer, const char* text);
};
