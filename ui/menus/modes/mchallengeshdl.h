// Handler of the challenges screen ("challenges" of the group "menu", "/ui/mchallenges.esc");
// registered as "ui.handler.menu.challenges". The challenges of "/defs/challenges.def" are
// mission files grouped in tiers ("tier00", "tier01", ... each with "challenge00", ...): the
// screen lists the tiers with their medals and the points to the next one, the selected tier's
// challenges with the hunter's best result, summarises the selected challenge and its gear, and
// starts it as a hunt of game type 2. A tier opens once the one before it has a medal.
#pragma once

#include "module/base/level_goals.h"
#include "ui/toolkit/toolkit.h"

// View ids of the challenges layout; the summary's views are the missions screen's (200 to 280).
constexpr u32 challenges_back_view = 1;
constexpr u32 challenges_start_view = 2;
constexpr u32 challenges_tier_list_view = 5;      // tiers: mark-up "%d%s" (number from 1, medal), text the hint
constexpr u32 challenges_tier_name_view = 10;     // the selected tier's name
constexpr u32 challenges_list_view = 20;          // the tier's challenges: "%d|%s|%d|%s", text the mission path
constexpr u32 challenges_tier_score_view = 30;    // the selected tier's total
constexpr u32 challenges_total_view = 40;         // the total over the open tiers
constexpr u32 challenges_weapons_view = 100;
constexpr u32 challenges_items_view = 110;
constexpr u32 challenges_camos_view = 120;

constexpr i32 challenges_return_code = 2;          // the equipment screens' return code of this screen
constexpr i32 challenges_game_type = 2;            // "__context" "game_type" of a challenge hunt
constexpr u32 challenges_text_size = 512;          // a formatted hint or command, terminator included

class mchallengeshdl_t : public basehdl_t {
public:
    c_item_t* game_defs = nullptr;                 // counted: "/defs/game.def", from on_wcreate to on_wdestroy
    c_item_t* challenge_defs = nullptr;            // counted: "/defs/challenges.def", the same span
    bool returning = false;                        // an equipment screen was opened from here: the next show refreshes only
    char selected_path[mission_path_size] = {};    // the selected challenge's mission file, "" when none
    i32 selected_tier = 0;                         // index of the tier whose challenges are listed
    i32 selected_challenge = 0;                    // index of the selected challenge within that tier
    bool restore_tier = false;                     // a closed tier was clicked: the next frame selects selected_tier again

    mchallengeshdl_t();
    mchallengeshdl_t(const mchallengeshdl_t&) = delete;
    mchallengeshdl_t& operator=(const mchallengeshdl_t&) = delete;

    // Shows the tier's name and total and lists its challenges, each with its number, mission
    // name, best result and medal; a mission file that cannot be read is left out (reported).
    // Then selects the first challenge as the player would and remembers the tier in the profile.
    void fill_challenges(i32 tier);

    // Per frame: the base's work, then the tier list's selection put back after a closed tier.
    void handler() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
    void on_wdestroy() override;
    void on_wshow() override;
    // The summary's bonus and species rows, and a hovered tier's hint (its next medal or name).
    const char* get_hint_text(ui_view_t* view, ui_act_param_t* param) override;

private:
    ui_view_t* view_of(u32 id) const;
    ui_list_t* list_of(u32 id) const;
    void set_text(u32 id, const char* text) const;
    // Selects a list's item, muted and with notification, as the player's choice would.
    void select_quietly(u32 list_id, i32 index);
    // Rebuilds the tier list from the challenge definitions; the number of tiers.
    i32 list_tiers();
    // Action 22 on the tier list: a closed tier is explained and the old one selected again.
    void select_tier(i32 tier);
    // Action 22 on the challenge list: the gear copied and preselected, the summaries.
    void select_challenge(i32 index, const char* path);
    void start();
    void open_equipment(u32 view_id);
    void go_back();
};
