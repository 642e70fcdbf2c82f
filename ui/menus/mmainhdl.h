// Handler of the main menu, the hub of the front end; registered as "ui.handler.menu.main". It
// shows the hunter, his medals and the version line, plays the menu music, opens every other
// menu screen, starts the trophy room, the animal database and the test range, hands link views
// to the desktop's browser and, back from a hunt, reopens the screen of the mode played.
#pragma once

#include "ui/toolkit/toolkit.h"

class def_obj_t;

// Views the handler fills.
constexpr u32 mmain_nomap_view = 5;         // shown only while g_ui_map is "0" (no 3D scene)
constexpr u32 mmain_icon_view = 200;        // the hunter's "icon" mark-up
constexpr u32 mmain_name_view = 210;        // the hunter's "name"
constexpr u32 mmain_medals_view = 220;      // the profile's medal summary
constexpr u32 mmain_version_view = 230;     // "@@g_mm_version@@%s" with mmain_version

// Buttons.
constexpr u32 mmain_challenges_button = 10;
constexpr u32 mmain_free_hunt_button = 20;
constexpr u32 mmain_test_range_button = 30;
constexpr u32 mmain_minigames_button = 40;
constexpr u32 mmain_missions_button = 50;
constexpr u32 mmain_tournaments_button = 60;
constexpr u32 mmain_options_button = 70;
constexpr u32 mmain_credits_button = 80;
constexpr u32 mmain_quit_button = 90;
constexpr u32 mmain_hunter_button = 100;
constexpr u32 mmain_trophy_button = 110;
constexpr u32 mmain_help_button = 120;
constexpr u32 mmain_animaldb_button = 130;
constexpr u32 mmain_weapon_button = 140;
constexpr u32 mmain_mapdb_button = 150;
constexpr u32 mmain_first_link_view = 500;  // this id and above: views whose text is a web link

constexpr const char* mmain_version = "1.0";
constexpr const char* mmain_music = "/music/track1.ogg";
constexpr u32 mmain_version_size = 256;     // the version line, terminator included
constexpr u32 mmain_link_size = 512;        // a link view's text, terminator included
constexpr u32 mmain_weapon_size = 64;       // the free hunt's "weapon" value taken, terminator included

class mmainhdl_t : public basehdl_t {
public:
    u8 keep_running = 0;          // set by Credits: the next hide leaves the scene running and the
                                  //   next show only clears the flag
    intptr_t music = 0;           // the menu music's sound; owned, 0 when the host made none
    i32 previous_game_type = -1;  // the context's "game_type_old" taken at the last show; -1 none
    u8 showing = 0;               // set while on_wshow runs: the loading splash that restarting the
                                  //   scene draws runs the handler, which must not press then

    mmainhdl_t();

    // The button that reopens the screen of a game mode played (1 free hunt, 2 challenge,
    // 3 mission, 11 mission of the editor, 4 tournament, 8 mini game); 0 for any other type.
    static u32 return_button(i32 game_type);
    // Whether a link view's text may go to the desktop: "http://" or "https://" (any case) and
    // more, with no blank or control character.
    static bool link_allowed(const char* target);

    void handler() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
    void on_wdestroy() override;
    void on_wshow() override;
    void on_whide() override;

private:
    ui_view_t* find(u32 view_id) const;
    // Writes a view's shown text: the "value" of common texts and buttons, else the "text".
    void set_view_text(u32 view_id, const char* text) const;
    // Shows the hunter's name on one line of its view: a name too long for it (a hand-edited
    // profile) is cut to the longest beginning that fits, followed by "...".
    void show_name(const char* name) const;
    // Finds the menu window of that name through the bridge, inserting it from the layout on the
    // layer when missing, and shows it. False when there is no bridge or the window cannot be made.
    bool open_window(const char* name, const char* layout, i32 layer = 0);
    // Stops or restarts the menu scene through the bridge's UI starter, when there is one.
    static void set_scene_running(bool running);
    void start_test_range();
    void start_trophy_room();
    void open_link(const ui_view_t* view);
};
