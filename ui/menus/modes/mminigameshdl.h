// Handler of the mini games screen ("minigames" of the group "menu", "/ui/mminigames.esc");
// registered as "ui.handler.menu.minigames". Five shooting-range games of "/defs/minigames.def",
// each shown with its description and the best five results of the score profile; the player
// chooses the weapon (through the weapons screen), switches the mini games' bullet time, clears a
// game's results, and starts the game's map with game type 8.
#pragma once

#include "ui/toolkit/toolkit.h"

// View ids of the mini games layout.
constexpr u32 minigames_start_view = 1;
constexpr u32 minigames_back_view = 2;
constexpr u32 minigames_clear_view = 3;
constexpr u32 minigames_desc_view = 40;         // the game's description
constexpr u32 minigames_results_view = 60;      // the best five: "%d.|%s|%d|%d|%d|%s"
constexpr u32 minigames_columns_view = 65;      // the best five's column headings (layout only)
constexpr u32 minigames_icon_view = 70;         // the game's icon text
constexpr u32 minigames_bullet_time_view = 80;  // check box of g_mini_bullet_time
constexpr u32 minigames_weapons_view = 100;     // opens the weapons screen; active when the game has categories
constexpr u32 minigames_fixed_view = 110;       // active when the game has no category (its weapon is fixed)

constexpr u32 minigames_count = 5;              // games, numbered 0 to 4
constexpr u32 minigames_rows = 5;               // result rows shown
constexpr i32 minigames_return_code = 8;        // the weapons screen's return code of this screen
constexpr i32 minigames_game_type = 8;          // "__context" "game_type" of a mini game
constexpr u32 minigames_text_size = 256;        // a result row or command, terminator included

// One game of the screen: its button, its object in "/defs/minigames.def", its number.
struct minigame_entry_t {
    u32 view;             // the button that selects it
    const char* object;   // object name in "/defs/minigames.def"
};
// Indexed by game number: archery range, squirrel bash, mad hunt, eagle flak, deer drive.
extern const minigame_entry_t minigame_table[minigames_count];

// The result row of a rank (1 to 5) from a stored record of size bytes: "%d.|%s|%d|%d|%d|%s" of
// the rank, hunter name, level reached, score, accuracy and weapon, or "%d.|...|...|...|...|..."
// when record is null or not a 140-byte record. Names are read to 63 characters at most, as a
// damaged file may leave them unterminated.
void minigame_result_row(i32 rank, const void* record, u32 size, char* out, u32 out_size);

class mminigameshdl_t : public basehdl_t {
public:
    i32 selected_game = -1;                 // number of the game shown, -1 until one is chosen
    c_item_t* minigame_defs = nullptr;      // counted: "/defs/minigames.def", from on_wcreate to on_wdestroy
    c_item_t* equipment_defs = nullptr;     // counted: "/defs/equipment.def", the same span
    bool returning = false;                 // the weapons screen was opened from here: the next show refreshes only
    bool pending_clear = false;             // the clear question's box is open and polled

    mminigameshdl_t();
    mminigameshdl_t(const mminigameshdl_t&) = delete;
    mminigameshdl_t& operator=(const mminigameshdl_t&) = delete;

    // Shows the selected game: description, icon, the five result rows, the gear section that
    // opens its weapon categories, and its weapon (the one chosen last for it, else its default)
    // in the emptied gear pool.
    void show_game();

    void handler() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
    void on_wdestroy() override;
    void on_wshow() override;
    // Saves the hunter profile after the engine's hiding, as the camouflage screen does.
    void on_whide() override;

private:
    ui_view_t* view_of(u32 id) const;
    void set_text(u32 id, const char* text) const;
    // Action 2 on a game's button: remembered in the profile, then shown.
    void select_game(i32 number);
    void start();
    void ask_clear();
    void poll_clear();
    void set_bullet_time(bool on);
    void open_weapons();
};
