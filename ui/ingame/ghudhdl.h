// Handler of the in-game HUD, registered as "ui.handler.ingame.hud" with the layout
// "/ui/ghud.esc": the timed message line and the two tips, the crosshair, the weapon,
// ammunition and item lines, the counters, the trophy panel, the shot statistics, the timer,
// the level prompt and, every frame of play, the compass, the wind read-out and the clock. The
// item panel is its slide group 30.
//
// How the hunter, the vehicles, the weapons and the level reach it: the bridge inserts the HUD
// window on demand (game_bridge_t::get_hud(true), group "game", name "hud", layer 4) and keeps
// it in its HUD slot; ghudhdl_of(bridge) answers the handler of that window, or null while the
// level has none (it never creates the window). Callers ask per use and keep no pointer.
//
// Escape opens the in-game menu (view 11), which freezes the world and shows the pointer; from it
// the options and the weapons screen replace the HUD window until they show it again, and the
// score windows of "game_dlg" open over it. Keys 1 to 8 take hand items, F5 the score, the pause
// key the pause window; the item panel is browsed by the hunter's next_item and prev_item.
#pragma once

#include "ui/ingame/ggrouphdl.h"
#include "ui/ingame/play_freeze.h"
#include "ui/toolkit/toolkit.h"

class def_obj_t;
class game_bridge_t;

// View ids of "/ui/ghud.esc" that the handler writes.
constexpr u32 ghud_panel_view = 5;          // the HUD panel, hidden while the bullet view is on
constexpr u32 ghud_trophy_view = 6;         // the trophy panel
constexpr u32 ghud_menu_view = 11;          // the in-game menu panel
constexpr u32 ghud_browse_dim_view = 30;    // deactivated while the item panel is browsed
constexpr u32 ghud_item_panel_view = 31;    // the item panel, slide group ghud_item_group
constexpr u32 ghud_browse_hint_view = 40;   // shown while the item panel slides out
constexpr u32 ghud_message_view = 60;       // the message line
constexpr u32 ghud_message_box_view = 61;   // the message line's dark box behind it: fades and hides with it
constexpr u32 ghud_prompt_frame_view = 70;  // the level prompt's frame
constexpr u32 ghud_goal_frame_view = 80;    // the goal list's frame
constexpr u32 ghud_item_view = 85;          // the held-item group
constexpr u32 ghud_item_hint_view = 86;     // a key hint hidden in mini games
constexpr u32 ghud_score_hint_view = 88;    // hidden while a full score window is open
constexpr u32 ghud_weapon_view = 87;        // the weapon group
constexpr u32 ghud_options_button = 100;    // the menu's buttons: options,
constexpr u32 ghud_exit_button = 110;       //   leave the hunt (range, mini game),
constexpr u32 ghud_resume_button = 120;     //   back to the game,
constexpr u32 ghud_restart_button = 130;    //   restart, or change the weapon on a test range
constexpr u32 ghud_ammo_view = 201;         // the weapon and ammunition line, '|'-separated
constexpr u32 ghud_item_list_view = 300;    // the item list
constexpr u32 ghud_item_icon_view = 301;    // the held item's icon and slot
constexpr u32 ghud_item_name_view = 302;    // the held item's long name; its short name while browsing
constexpr u32 ghud_stats_view = 400;        // the mini games' statistics group
constexpr u32 ghud_score_view = 410;        // the score number
constexpr u32 ghud_hits_view = 420;         // the hit percentage
constexpr u32 ghud_counter_view = 500;      // the counter, written as its look
constexpr u32 ghud_prompt_view = 501;       // the level prompt, written as its look
constexpr u32 ghud_goal_list_view = 502;    // the goal list
constexpr u32 ghud_crosshair_view = 610;    // the crosshair: a common text whose value is a colour
constexpr u32 ghud_wind_arrow_view = 620;   // the wind arrow
constexpr u32 ghud_compass_view = 630;      // the compass
constexpr u32 ghud_wind_text_view = 640;    // the wind class
constexpr u32 ghud_timer_view = 650;        // the mission timer
constexpr u32 ghud_clock_view = 655;        // the time of day
constexpr u32 ghud_main_view = 660;         // everything of the play view
constexpr u32 ghud_trophy_title_view = 700; // 700 to 704: title, kill time, shooter, distance, species
constexpr u32 ghud_tip_view = 800;          // 800 and 801: the two tips
constexpr u32 ghud_tip_box_view = 802;      // 802 and 803: their dark boxes, which fade and hide with them

// Game types of the context's "game_type" the HUD tells apart.
constexpr i32 ghud_game_free_hunt = 1;
constexpr i32 ghud_game_tournament = 4;
constexpr i32 ghud_game_test_range = 7;
constexpr i32 ghud_game_minigame = 8;

constexpr i32 ghud_item_group = 30;         // slide group of the item panel
constexpr f32 ghud_item_group_speed = 2048.0f;   // units per second the item panel slides at
constexpr u32 ghud_item_rows = 8;           // rows of the item list, fillers included
constexpr f32 ghud_browse_linger = 2.0f;    // s the item panel stays in after the last browse step
constexpr u32 ghud_tip_count = 2;
constexpr f32 ghud_tip_unset = -3.37e38f;   // tip time of a tip never shown
constexpr f32 ghud_tip_rate = 0.125f;       // tip life lost per second (a tip of 1.0 lasts 8 s)
constexpr f32 ghud_tip_opaque = 0.5f;       // a tip is opaque while its life is at least this
constexpr f32 ghud_message_base = 9.0f;     // s a message shows without a duration of its own
constexpr u32 ghud_message_chars = 25;      // every full this many characters add 1 s
constexpr f32 ghud_message_fade = 5.0f;     // s: a message fades over its last seconds
constexpr u32 ghud_message_box_alpha = 0xc0;   // alpha of the message box behind an opaque text
constexpr f32 ghud_panel_fade = 0.25f;      // s a panel fade keeps clicks from ending the bullet view
constexpr f32 ghud_crosshair_rate = 2.0f;   // crosshair fade progress per second (0.5 s a fade)
constexpr u32 ghud_line_size = 256;         // text of the ammunition and message lines, terminator included
constexpr f32 ghud_yards_per_unit = 0.021872265f;
constexpr i32 ghud_goal_code = 21;          // level prompt code that shows the goal list

// Tip texts by index: 0 how to use the weapon, 1 how to interact.
extern const char* const ghud_tip_texts[ghud_tip_count];

// What the shot statistics view shows: the shots and their accuracy, the score and the range
// targets that came up (which the HUD does not show).
struct ghud_shot_stats_t {
    i32 shots = 0;
    f32 accuracy = 0.0f;           // hits per shot [0, 1]
    i32 score = 0;
    i32 targets_appeared = 0;
};

// What the compass, the wind read-out and the clock show in a frame.
struct ghud_readings_t {
    bool heading_known = false;    // the level has an avatar: yaw is its heading
    f32 yaw = 0.0f;                // degrees, the avatar's heading about +y
    bool weather_known = false;    // the level has an environment: the rest is its
    vec3 wind_dir{0.0f, 0.0f, -1.0f};   // the wind's direction, any length
    u32 wind_class = 0;            // row of the wind classes, 0 to 4
    f32 time_of_day = 0.0f;        // game seconds since midnight
};

// Seconds a message of the text shows: seconds when positive, else ghud_message_base plus one
// for each full ghud_message_chars characters.
f32 ghud_message_seconds(const char* text, f32 seconds);
// The compass heading of a yaw (degrees): -yaw truncated, in [0, 360).
i32 ghud_heading(f32 yaw);
// Where the wind arrow points, degrees in [0, 360): the angle between the horizontal view
// direction of the yaw and the wind direction, negative when the wind comes from the left of
// the view. A zero wind (or a zero direction) points at 0.
i32 ghud_wind_angle(f32 yaw, const vec3& wind);
// The clock text of a time of day in seconds: the hour key, the minutes and the half of the day.
void ghud_clock_text(f32 seconds, char* out, size_t size);
// The timer text of seconds (not negative): minutes and seconds, with the alarm prefix below 10 s.
void ghud_timer_text(f32 seconds, char* out, size_t size);

class ghudhdl_t : public ggrouphdl_t {
public:
    bool menu_open = false;           // the in-game menu is open
    bool browse = false;              // the item panel is out for browsing
    bool panel_sliding = false;       // the item panel (group 30) is sliding
    f32 browse_time = 0.0f;           // s since the last browse step
    u32 item_count = 0;               // real rows of the item list
    bool in_subwindow = false;        // the options or weapon window replaced the HUD window
    bool weapon_pending = false;      // a weapon choice is applied when the HUD comes back
    bool score_open = false;          // a score window this HUD opened is up
    bool hands_suspended = false;     // the hunter's hands are suspended while the menu, a window
                                      //   opened from it or a score window covers the view
    play_freeze_t menu_freeze;        // the world's freeze while the menu is open (kept behind
                                      //   the options and weapons screens)
    f32 message_time = -1.0f;         // s left for the message line; not positive: none
    char message_text[ghud_line_size] = {};   // the message line's text
    i32 cross_fade = 0;               // crosshair fade: 0 idle, 1 fading out, -1 fading in
    f32 cross_progress = 0.0f;        // progress of the crosshair fade [0, 1]
    bool cross_on = true;             // the crosshair counts as shown
    bool restart_allowed = true;      // the menu's button 130 restarts the hunt (not on a range)
    bool bullet_view = false;         // the bullet camera hides the HUD panel
    f32 bullet_view_time = 0.0f;      // s: set to ghud_panel_fade at each switch, falls per frame
    f32 tip_time[ghud_tip_count] = {ghud_tip_unset, ghud_tip_unset};   // life of each tip; alive above 0
    ghud_shot_stats_t shot_stats;     // the last statistics the level handed over
    f32 timer_seconds = -1.0f;        // s the timer was last given; negative: hidden

    ghudhdl_t();

    // Registers the item panel as its slide group, puts the views in their starting state and
    // labels the menu by the game type.
    void on_wcreate() override;
    // First showing: the item list and the world's sounds; back from the options or weapons
    // screen: the menu reopens, and a weapon chosen there is taken.
    void on_wshow() override;
    // The item panel snaps out and the menu closes; behind the options or weapons screen the
    // world is not drawn.
    void on_whide() override;
    // The bullet view, the play keys, the menu's buttons and the item list.
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    // Per frame: the slide step, the panel and browsing timers, then, once play has started and
    // while the world runs, advance and the read-outs.
    void handler() override;
    // The test range's close-up goes under the HUD's views.
    void pre_wdraw() override;
    void on_slide_start(i32 id, u8 state) override;
    void on_slide_done(i32 id, u8 state) override;

    // The tips, the message line and the crosshair fade, dt seconds on.
    void advance(f32 dt);
    // The compass, the wind arrow and text and the clock from the level's avatar and environment.
    void update_readouts();
    // The same from what was read: the compass needs the heading, the wind text and the clock
    // the weather, the wind arrow both.
    void show_readouts(const ghud_readings_t& readings);

    // Shows a timed message line, replacing the last one (duration: ghud_message_seconds).
    void message(const char* text, f32 seconds);
    // Shows or hides the whole HUD window.
    void show(bool on);
    // The score ("%d") and the hit percentage ("%d%%") of the range and the mini games.
    void set_shot_stats(const ghud_shot_stats_t& stats);
    // The timer view, seconds; negative hides it (the goals are accomplished).
    void set_timer(f32 seconds);
    // Opens the score window of the game type (full) or the mini score window; back_enabled
    // lets the player return from the full one to the hunt.
    void open_score(bool full, bool back_enabled);
    // Hides a score window and returns to play.
    void close_score(c_item_t* score_window);
    // Opens or closes the in-game menu: the world freezes and the pointer shows while it is open.
    void set_menu(bool open);
    // Shows or hides everything of the play view (view ghud_main_view).
    void show_main(bool on);
    // Rebuilds the item list from the profile's items, padded with inactive rows.
    void fill_item_list();
    // The level prompt of the code (-1 none; ghud_goal_code also shows the goal list).
    void update_level_views(i32 code);
    // Shows tip i (0 or 1) for its full life.
    void show_tip(u32 i);
    // Fades the HUD panel out (on, the bullet view) or back in.
    void fade_panel(bool on);
    // Fades the crosshair in or out; nothing while the console variable "g_crosshair" reads "0".
    void show_crosshair(bool on);
    // Hides the crosshair at once (the player switched it off).
    void hide_crosshair();
    // The ammunition line: its text up to the last '|', then count copies of the glyph, cut at
    // ghud_line_size - 1 characters.
    void set_ammo(char glyph, u32 count);
    // The counter ("%u"): the hunter's posture (1 stand, 2 crouch, 3 prone) or the utility.
    void set_counter(u32 number);
    // Shows the selected item (its "icon", its row of the item list, its "long") or hides it.
    void set_item(const def_obj_t* item);
    // Shows the weapon ("icon", "short" and its scope's "short") or hides it.
    void set_weapon(const def_obj_t* weapon);
    // Sends the item panel out early while browsing.
    void scroll_items();
    // Selects the next or previous real row of the item list, wrapping, and slides the panel in.
    void next_item();
    void prev_item();
    // Shows the trophy panel filled from the trophy record, or hides it.
    void show_trophy(bool shown, const def_obj_t* trophy);

private:
    ui_view_t* view(u32 view_id) const;
    void write(u32 view_id, const char* text) const;
    void write_message(const char* text, u32 alpha = 255) const;
    void write_box(u32 box_view, u32 alpha) const;
    void show_view(u32 view_id, bool on) const;
    void step_tips(f32 dt);
    void step_message(f32 dt);
    void step_crosshair(f32 dt);
    void browse_step(i32 step);
    void label_menu(i32 game_type);
    bool play_key(u16 key, i32 game_type);
    bool press_button(u32 view_id, i32 game_type);
    void item_selected(const ui_item_param_t& item);
    void end_bullet_view(i32 code, const ui_act_param_t* param);
    void open_subwindow(bool weapons);
    // Suspends the hunter's weapon and item (their sights above every window go) while the menu,
    // a window opened from it or a score window is up, and resumes them once none is.
    void update_hands();
};

// The HUD handler of a HUD window item, or null.
ghudhdl_t* ghudhdl_of(c_item_t* hud_window);
// The HUD handler of the bridge's HUD slot, or null (never creates the HUD).
ghudhdl_t* ghudhdl_of(game_bridge_t* bridge);

// The hook of the crosshair switch: hides the crosshair of the HUD window item; false when the
// window holds no HUD handler.
bool ghudhdl_hide_crosshair_of(c_item_t* hud_window);
