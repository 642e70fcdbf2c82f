// Handler of the missions screen ("user_missions" of the group "menu"); registered as
// "ui.handler.menu.missions". It lists the mission files of "/missions", summarises the selected
// one with the gear the hunter will carry, and starts, edits, deletes or asks for a new mission.
// Its summary helpers are static: the other screens that summarise a mission-format pool (free
// hunt, challenges, tournaments, the in-game score) use them on their own windows.
#pragma once

#include "module/base/level_goals.h"
#include "ui/toolkit/toolkit.h"

class def_pool_t;

constexpr u32 mission_name_size = 64;          // a mission's general "name", terminator included
constexpr i32 mission_folder_block = 16383;    // bytes of one read of the folder stream
constexpr u32 mission_time_rows = 17;          // rows of the hour table: row i is hour i + 5
constexpr u32 mission_summary_size = 512;      // a formatted summary text, terminator included

// View ids of the missions layout, which the summaries of the other screens share (200 to 280).
constexpr u32 missions_back_view = 1;
constexpr u32 missions_start_view = 2;
constexpr u32 missions_backdrop_view = 3;     // shown only while the world behind draws no scene
constexpr u32 missions_list_view = 20;
constexpr u32 missions_edit_view = 30;
constexpr u32 missions_new_view = 40;
constexpr u32 missions_delete_view = 45;
constexpr u32 missions_weapons_view = 100;
constexpr u32 missions_items_view = 110;
constexpr u32 missions_camos_view = 120;
constexpr u32 summary_line_view = 200;         // area, time of day and weather
constexpr u32 summary_weapons_view = 210;      // carried weapons, two rows
constexpr u32 summary_items_view = 220;        // carried items, eight rows
constexpr u32 summary_camo_view = 225;         // the hunter's camouflage icon
constexpr u32 summary_bonus_view = 230;        // bonuses of the mission
constexpr u32 summary_species_view = 240;      // species to hunt, one row per goal slot
constexpr u32 summary_briefing_view = 260;
constexpr u32 missions_path_view = 270;        // file path of the selected mission
constexpr u32 summary_author_view = 280;

constexpr u32 summary_weapon_rows = 2;
constexpr u32 summary_item_rows = 8;
constexpr i32 missions_return_code = 3;        // the equipment screens' return code of this screen

// Labels of the hour table: "@@g_en_05@@@@g_en_am@@" for row 0 to "@@g_en_21@@@@g_en_pm@@".
extern const char* const time_of_day_labels[mission_time_rows];

class mmissionshdl_t : public basehdl_t {
public:
    c_item_t* game_defs = nullptr;                 // counted: "/defs/game.def", from on_wcreate to on_wdestroy
    bool returning = false;                        // an equipment screen was opened from here: the next show refreshes only
    char selected_path[mission_path_size] = {};    // the selected mission file, "" when none
    bool pending_delete = false;                   // the delete question's box is open and polled

    mmissionshdl_t();
    mmissionshdl_t(const mmissionshdl_t&) = delete;
    mmissionshdl_t& operator=(const mmissionshdl_t&) = delete;

    // The summary helpers. Each works on any window whose layout has the summary's view ids;
    // missing views are passed over. window is the window's item.
    //
    // Views 200, 260, 280, 240 and 230 from a pool in the mission format (mission, challenge or
    // tournament file, or the copy of the last mission played), with the game definitions
    // (either pool may be null: what it would give is missing).
    static void show_summary(c_item_t* window, const def_pool_t* game_defs, const def_pool_t* mission);
    // Views 200 and 260 to " ", lists 240 and 230 emptied; the author keeps its text.
    static void clear_summary(c_item_t* window);
    // Lists 210 and 220 and the camouflage icon 225 from the hunter's gear pool and profile.
    static void show_gear_summary(c_item_t* window);
    // The hint of a hovered row of the bonus or species list (views 230, 240): the row's text;
    // null for any other view.
    static const char* summary_hint(const ui_view_t* view, const ui_act_param_t* param);

    // Rebuilds list 20 from the folder "/missions"; the number of missions listed.
    i32 list_missions();

    void handler() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
    void on_wdestroy() override;
    void on_wshow() override;
    const char* get_hint_text(ui_view_t* view, ui_act_param_t* param) override;

private:
    ui_view_t* view_of(u32 id) const;
    ui_list_t* list_of(u32 id) const;
    // The selection of list 20 (action 22): the gear copied and preselected, the summaries.
    void select_mission(const char* path);
    // Selects list 20's item muted and with notification, as the player's choice would.
    void select_quietly(i32 index);
    // Queues "<verb> <quoted path>" for the selected mission; false when nothing was queued.
    bool queue_command(const char* verb) const;
    void ask_delete();
    void poll_delete();
    void open_equipment(u32 view_id);
    void open_editor_warning();
    void go_back();
};
