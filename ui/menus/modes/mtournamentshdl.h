// Handler of the tournaments screen ("tournaments" of the group "menu", "/ui/mtournaments.esc");
// registered as "ui.handler.menu.tournaments". It lists the tournament files of "/tournaments"
// with the best score of each, summarises the selected one with its gear, species slots and
// deadline, starts it as a hunt of game type 4 (an authored tournament as its file, a generated
// one as a set-up in "__dpool" with a seeded start and population), deletes it, and shows its
// score file in the desktop's text editor. Its score services are static and need no screen
// (tournament_score.h).
#pragma once

#include "ui/menus/modes/tournament_file.h"
#include "ui/toolkit/toolkit.h"

class def_obj_t;
class def_pool_t;

// View ids of the tournaments layout; the summary's views are the missions screen's (200 to 280).
constexpr u32 tournaments_back_view = 1;
constexpr u32 tournaments_start_view = 2;
constexpr u32 tournaments_list_view = 20;        // mark-up "%s|%d" (name, best score), text the path
constexpr u32 tournaments_scores_view = 30;      // the score file in the text editor; active before the deadline while there is one
constexpr u32 tournaments_delete_view = 45;
constexpr u32 tournaments_weapons_view = 100;
constexpr u32 tournaments_items_view = 110;
constexpr u32 tournaments_camos_view = 120;
constexpr u32 tournaments_deadline_view = 400;
constexpr i64 tournament_countdown_span = 7 * 86400;   // s: a deadline nearer than this counts down, a later one shows its day
constexpr u32 tournaments_density_view = 510;    // density label of slot k: 510 + 100 k
constexpr u32 tournaments_species_view = 511;    // species icon and name of slot k: 511 + 100 k
constexpr u32 tournaments_slot_step = 100;

constexpr i32 tournaments_return_code = 4;       // the equipment screens' return code of this screen
constexpr i32 tournaments_game_type = 4;         // "__context" "game_type" of a tournament hunt
constexpr u32 tournaments_temp_size = 260;       // an operating-system temporary file name
constexpr const char* tournaments_empty_slot = "/materials/ui/icon/a_joker_empty.mat| ";

class mtournamentshdl_t : public basehdl_t {
public:
    c_item_t* game_defs = nullptr;                          // counted: "/defs/game.def", from on_wcreate to on_wdestroy
    bool returning = false;                                 // an equipment screen was opened from here: the next show refreshes only
    char selected_path[tournament_path_size] = {};          // the selected tournament file, "" when none
    bool pending_delete = false;                            // the delete question's box is open and polled
    i32 slot_density[tournament_slot_count] = {};           // per slot: 0 none, 1 low, 2 mid, 3 high
    char slot_species[tournament_slot_count][tournament_species_size] = {};   // per slot: species key, "" empty
    char temp_file[tournaments_temp_size] = {};             // the host's temporary file for the text editor, "" none

    mtournamentshdl_t();
    mtournamentshdl_t(const mtournamentshdl_t&) = delete;
    mtournamentshdl_t& operator=(const mtournamentshdl_t&) = delete;

    // Writes the tournament's score file with score and the first three trophies of the pool
    // (may be null) when score beats the stored one. Tournaments live in "/tournaments" as
    // ".def" files; another path is refused (reported). True when the file was written.
    static bool save_score(const char* tournament_path, i32 score, const def_obj_t* trophies);
    // The stored score of the tournament, 0 when there is none or it is not this tournament's.
    static i32 get_score(const char* tournament_path);

    // Rebuilds list 20 from the folder "/tournaments", sorted by name without regard to case;
    // the number of tournaments listed.
    i32 list_tournaments();

    // Per frame: the base's work, then the delete question's answer.
    void handler() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
    void on_wdestroy() override;
    void on_wshow() override;
    // Removes the temporary file: a score file shown in the editor does not outlive the visit.
    void on_whide() override;
    const char* get_hint_text(ui_view_t* view, ui_act_param_t* param) override;

private:
    ui_view_t* view_of(u32 id) const;
    ui_list_t* list_of(u32 id) const;
    void set_text(u32 id, const char* text) const;
    // Selects list 20's item muted and with notification, as the player's choice would.
    void select_quietly(i32 index);
    // The selection of list 20 (action 22): gear, summary, deadline and species slots.
    void select_tournament(const char* path);
    void show_deadline(const def_obj_t* general);
    // Whether the selected tournament has a score file.
    bool has_scores() const;
    void show_slots(const def_pool_t* file, const def_pool_t* defs);
    // The start button: false when nothing was started (reported; the splash is hidden again).
    bool start();
    // The generated tournament's set-up in "__dpool": a drawn start and the population.
    bool build_generated(const def_pool_t* file, const def_pool_t* defs);
    void ask_delete();
    void poll_delete();
    void show_scores();
    void remove_temp_file();
    void open_equipment(u32 view_id);
    void go_back();
};
