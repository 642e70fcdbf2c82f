// Handler of the in-game HUD, registered as "ui.handler.ingame.hud" with the layout
// "/ui/ghud.esc": the timed message line, the crosshair, the weapon, ammunition and item lines,
// the counter, the item panel and the trophy panel.
//
// How the hunter, the vehicles, the weapons and the level reach it: the bridge inserts the HUD
// window on demand (game_bridge_t::get_hud(true), group "game", name "hud", layer 4) and keeps
// it in its HUD slot; ghudhdl_of(bridge) answers the handler of that window, or null while the
// level has none (it never creates the window). Callers ask per use and keep no pointer.
#pragma once

#include "ui/toolkit/toolkit.h"

class def_obj_t;
class game_bridge_t;

// View ids of "/ui/ghud.esc" that the handler writes.
constexpr u32 ghud_panel_view = 5;          // the HUD panel, hidden while the bullet view is on
constexpr u32 ghud_trophy_view = 6;         // the trophy panel
constexpr u32 ghud_message_view = 60;       // the message line
constexpr u32 ghud_item_view = 85;          // the held-item group
constexpr u32 ghud_weapon_view = 87;        // the weapon group
constexpr u32 ghud_ammo_view = 201;         // the weapon and ammunition line, '|'-separated
constexpr u32 ghud_item_list_view = 300;    // the item list
constexpr u32 ghud_item_icon_view = 301;    // the held item's icon and slot
constexpr u32 ghud_item_name_view = 302;    // the held item's long name
constexpr u32 ghud_counter_view = 500;      // the counter, written as its look
constexpr u32 ghud_crosshair_view = 610;    // the crosshair: a common text whose value is a colour
constexpr u32 ghud_trophy_title_view = 700; // 700 to 704: title, kill time, shooter, distance, species

constexpr f32 ghud_message_base = 9.0f;     // s a message shows without a duration of its own
constexpr u32 ghud_message_chars = 25;      // every full this many characters add 1 s
constexpr f32 ghud_message_fade = 5.0f;     // s: a message fades over its last seconds
constexpr f32 ghud_panel_fade = 0.25f;      // s a panel fade keeps clicks from ending the bullet view
constexpr f32 ghud_crosshair_rate = 2.0f;   // crosshair fade progress per second (0.5 s a fade)
constexpr u32 ghud_line_size = 256;         // text of the ammunition line, terminator included
constexpr f32 ghud_yards_per_unit = 0.021872265f;

// What the shot statistics view shows: the shots and their accuracy, the score and the range
// targets that came up.
struct ghud_shot_stats_t {
    i32 shots = 0;
    f32 accuracy = 0.0f;           // hits per shot [0, 1]
    i32 score = 0;
    i32 targets_appeared = 0;
};

// Seconds a message of the text shows: seconds when positive, else ghud_message_base plus one
// for each full ghud_message_chars characters.
f32 ghud_message_seconds(const char* text, f32 seconds);

class ghudhdl_t : public basehdl_t {
public:
    f32 message_time = -1.0f;         // s left for the message line; not positive: none
    char message_text[ghud_line_size] = {};   // the message line's text
    i32 cross_fade = 0;               // crosshair fade: 0 idle, 1 fading out, -1 fading in
    f32 cross_progress = 0.0f;        // progress of the crosshair fade [0, 1]
    bool cross_on = true;             // the crosshair counts as shown
    bool bullet_view = false;         // the bullet camera hides the HUD panel
    f32 bullet_view_time = 0.0f;      // s: set to ghud_panel_fade at each switch, falls per frame
    u32 item_count = 0;               // real rows of the item list
    bool browse = false;              // the item panel is out for browsing
    f32 browse_time = 0.0f;           // s since the last browse step
    bool shown = false;               // the level showed the HUD (show(true)) and has not hidden it
    ghud_shot_stats_t shot_stats;     // the last statistics the level handed over
    f32 timer_seconds = -1.0f;        // s the clock view shows; -1 the goals are accomplished
    bool score_open = false;          // a score screen was asked for
    bool score_full = false;          // the full score screen (else the mini one)
    i32 score_value = 0;              // the value handed with the score screen
    i32 level_hint = -1;              // hint code of the best usable thing, -1 none

    ghudhdl_t();

    // Per frame: the panel and browsing timers, then, while the world runs, advance.
    void handler() override;
    // The message line and the crosshair fade, dt seconds on.
    void advance(f32 dt);

    // Shows a timed message line, replacing the last one (duration: ghud_message_seconds).
    void message(const char* text, f32 seconds);
    // Shows or hides the whole HUD window.
    void show(bool on);
    // The shot count and accuracy of the range and the mini games.
    void set_shot_stats(const ghud_shot_stats_t& stats);
    // The clock view, seconds; -1.0 when the goals are accomplished.
    void set_timer(f32 seconds);
    // Opens the full score screen (full) or the mini one, with the value it shows.
    void open_score(bool full, i32 value);
    // Refreshes the level views with the hint of the best usable thing (-1 none).
    void update_level_views(i32 hint);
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
    // Slides the item panel in while browsing.
    void scroll_items();
    // Selects the next or previous real row of the item list, wrapping, and slides the panel in.
    void next_item();
    void prev_item();
    // Shows the trophy panel filled from the trophy record, or hides it.
    void show_trophy(bool shown, const def_obj_t* trophy);

private:
    ui_view_t* view(u32 view_id) const;
    void write(u32 view_id, const char* text) const;
    void step_message(f32 dt);
    void step_crosshair(f32 dt);
    void browse_step(i32 step);
};

// The HUD handler of a HUD window item, or null.
ghudhdl_t* ghudhdl_of(c_item_t* hud_window);
// The HUD handler of the bridge's HUD slot, or null (never creates the HUD).
ghudhdl_t* ghudhdl_of(game_bridge_t* bridge);

// The hook of the crosshair switch: hides the crosshair of the HUD window item; false when the
// window holds no HUD handler.
bool ghudhdl_hide_crosshair_of(c_item_t* hud_window);
