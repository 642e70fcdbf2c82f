// Test kit of the game's screens (HUD, boxes, menus, editor dialogs), for tests that run the
// module linked in: on a window of ui_fixture_t, or in the client tests' booted world
// (tests/module/entry/client_fixture.h), where the host's input reaches the screens.
//
// What a screen's test uses, in the order a test usually needs it:
// - Bridge: screen_set_bridge_mode puts the running world's bridge in mode 1 (scene), 2 (hunt)
//   or 3 (editor); the back buttons and the HUD read it. Without a world, screen_bridge_t makes
//   a running bridge of its own.
// - Actions: screen_act hands a handler the action the toolkit would deliver for (view, code,
//   parameter); screen_activate presses a view (action 2), screen_propose_text asks an input
//   line's question (action 3) and answers whether the handler let the text stand.
// - Reading back: screen_value reads an exposed value ("value", "look", "text", ...) of a view,
//   screen_rows the key texts of a list's items, screen_shown / screen_active a view's states.
// - Recording: screen_recorder_t swaps the queued-command and sound-tag calls of the module's
//   host table for recording ones (the originals still run) and reads the world's freeze count.
// - Boxes: screen_answer_box presses a button of the open message or input box, as the player
//   would; screen_box_open says whether one is shown.
// - Data: screen_local_def, screen_equipment_def and screen_player_def write the texts of
//   "/scripts/local.def", "/defs/equipment.def" and "/defs/player.def" that a screen reads;
//   write them with host_fixture_t::write_file before the module starts.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tolv/host_api.h"
#include "tolv/ui_types.h"

class game_bridge_t;
class ui_window_t;

// ---- Bridge -----------------------------------------------------------------------------------

// Sets the running bridge's mode word (1 scene, 2 hunt, 3 editor); false when no world runs.
bool screen_set_bridge_mode(i32 mode);

// A bridge without a world, for screens tested on a ui_fixture_t window: the running bridge, in
// the mode given, while it lives.
class screen_bridge_t {
public:
    game_bridge_t* bridge;   // owned; null when memory ran out

    explicit screen_bridge_t(i32 mode);
    ~screen_bridge_t();
    screen_bridge_t(const screen_bridge_t&) = delete;
    screen_bridge_t& operator=(const screen_bridge_t&) = delete;
};

// ---- Actions ----------------------------------------------------------------------------------

// Hands the window's handler action code on its view, as the toolkit does; the handler's answer,
// false when the window, view or handler is missing.
bool screen_act(ui_window_t* window, u32 view_id, i32 code, ui_act_param_t* param = nullptr);
// Action 2 (a button press, Enter in an input line) on the view.
bool screen_activate(ui_window_t* window, u32 view_id);
// Action 3 on an input line: whether the handler lets the proposed text stand.
bool screen_propose_text(ui_window_t* window, u32 view_id, const char* text);

// ---- Reading back -----------------------------------------------------------------------------

// An exposed value of a view as text ("" when the view or the value is missing).
std::string screen_value(ui_window_t* window, u32 view_id, const char* name = "value");
// The key texts of a list's (or drop-down's) items, in order; empty when the view is no list.
std::vector<std::string> screen_rows(ui_window_t* window, u32 view_id);
// The selected row of a list, -1 for none or no list.
i32 screen_selected_row(ui_window_t* window, u32 view_id);
bool screen_shown(ui_window_t* window, u32 view_id);
bool screen_active(ui_window_t* window, u32 view_id);
// "[<first> or <second>]" of the triggers the host has bound to the impulse, as the texts name
// them ("@@__key_<impulse>@@") and a player reads them; empty without one.
std::string screen_bound_keys(const char* impulse_name);

// ---- Recording --------------------------------------------------------------------------------

// Records what screens hand the host while it is installed: the command lines they queue and
// the sound tags they make current. One at a time; the destructor puts the table's functions
// back.
class screen_recorder_t {
public:
    std::vector<std::string> commands;   // cmd_execute texts, oldest first
    std::vector<i32> sound_tags;         // snd_set_current_tag arguments, oldest first

    // Swaps the calls of the table the module reads (the client fixture's table after boot, or
    // one bound with module_bind_host_table).
    explicit screen_recorder_t(host_api_t* table);
    ~screen_recorder_t();
    screen_recorder_t(const screen_recorder_t&) = delete;
    screen_recorder_t& operator=(const screen_recorder_t&) = delete;

    // The running world's freeze nesting (0 when thawed or when no world runs).
    static i32 freeze_count();

private:
    host_api_t* table;                                 // borrowed from the test
    void (*old_cmd_execute)(const char*);              // what the table held
    i32 (*old_set_tag)(i32);
};

// ---- Boxes ------------------------------------------------------------------------------------

// Whether the box window ("messagebox" or "inputbox" of group "modal") is shown.
bool screen_box_open(const char* box);
// Presses a button of the shown box (message box 1, 2 or 3; input box 1 OK, 2 Cancel); false
// when no such box is shown.
bool screen_answer_box(const char* box, u32 button_view);

// ---- Data -------------------------------------------------------------------------------------

// "/scripts/local.def": a "translate" object of the key and text pairs.
std::string screen_local_def(std::initializer_list<std::pair<const char*, const char*>> texts);
// "/defs/equipment.def": each record "name : base { key = value ... }" as given (the bodies are
// written as they stand, so values carry their own quotes).
struct screen_def_record_t {
    const char* name;    // object name
    const char* base;    // base class ("rifle_base", "eqitem_base"), or null for none
    const char* body;    // the lines inside the braces
};
std::string screen_equipment_def(std::initializer_list<screen_def_record_t> records);
// "/defs/player.def": the same form.
std::string screen_player_def(std::initializer_list<screen_def_record_t> records);
