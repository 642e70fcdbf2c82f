// Module-wide objects through which every part of the game reaches the running game: the context
// pool ("__context", "__dpool"), the hunter and score profiles, the default controls, the shared
// probe box and bounding-volume tree, the accessors of the game client and world, the message
// box, input box and loading splash, and two console-variable change callbacks.
#pragma once

#include "tolv/types.h"

struct c_item_t;
struct cvar_t;
class def_obj_t;
class def_pool_t;
class pprofile_t;
class sprofile_t;
class cd_geo_box_t;
class cd_bvtree_t;
class game_bridge_t;

constexpr f32 probe_size = 34.0f;              // world units; the probe box is 2 larger per axis
constexpr u32 inputbox_text_size = 512;        // bytes of the input box's text, terminator included

// Message and input box results (poll values).
constexpr u32 box_open = 0x1;                  // the box is shown
constexpr u32 box_first = 0x2;                 // OK or Yes
constexpr u32 box_second = 0x4;                // Cancel or No (input box: also closed otherwise)
constexpr u32 box_single = 0x8;                // the single button of a notice
constexpr u32 box_closed = 0xc;                // a message box hidden without a button

// Module data, counted: the first init sets everything up, the matching last release frees it.
// Both return the new count.
u32 game_module_data_init();
u32 game_module_data_release();
// The module's end: frees what outlives the last release (the score profile).
void game_module_data_unload();
// The start's last word on the bindings: when one of the impulses forward, backward, weap_use
// and weap_fire has no trigger, or asked is set (the command line's "-default_controls"), the
// built-in controls replace every binding. Without the built-in controls (they could not be
// read) the bindings stay as they are, with a warning. True when the built-in controls were
// restored.
bool game_check_default_controls(bool asked);
// Sets g_last_profile to the current hunter's file name, as the last release does; the game
// client calls it before it stores the configuration, so that the stored settings name the file
// the hunter is saved in.
void game_module_data_remember_profile();

// The "__context" object (the current game set-up), made on first use; null before init.
def_obj_t* game_get_context();
// The pool of the "__dpool" object (the set-up handed from the menus to the level), made on first
// use; null before init.
def_pool_t* game_get_dpool();
pprofile_t* game_get_profile();
sprofile_t* game_get_score_profile();
cd_geo_box_t* game_get_probe_box();
f32 game_get_probe_size();
cd_bvtree_t* game_get_static_bvtree();
// The built-in key bindings, read at init; null before.
const def_pool_t* game_get_default_controls();

// Accessors of the running game. Without a game client or world they answer as for no world.
game_bridge_t* game_get_bridge();
void game_freeze_world(bool freeze);
bool game_world_frozen();
void* game_get_render_context();
i32 game_get_render_path();
bool game_render_path_valid(i32 path);
// The video mode switch of the graphics options, through the game client (nothing without one):
// the mode to take at the next frame (driver and device names, "WxHxBxR", full screen), the
// mode before the last switch back, and the device's settings written to "/hw_caps.def".
void game_set_video_mode(const char* driver, const char* device, const char* mode, bool fullscreen);
void game_restore_video_mode();
bool game_store_hw_caps();
// True for the key codes that the controls options may not bind.
bool game_is_reserved_key(i32 code);

// The message box: caption and text (null shows empty), button set (2 one button, 1 OK and
// Cancel, 4 Yes and No), show (must be 1), freeze (the world sleeps while it is shown). A second
// box while one is shown is refused with "messagebox already active".
void game_messagebox(const char* caption, const char* text, i32 buttons, i32 show, u8 freeze);
// 1 while the box is shown, then once its answer (box_first, box_second, box_single or
// box_closed), then 0. Collecting the answer removes the box's window.
u32 game_messagebox_result();
// The message box's handler reports its hiding with the answer (0 when hidden without a button).
void game_messagebox_hidden(u32 answer);

// The input box: caption, initial text (null shows empty), show (must be 1), freeze, filter mode
// (2 letters, digits and "_", 3 digits, other any text). A second box while one is shown is
// refused with "inputbox already active".
void game_inputbox(const char* caption, const char* text, i32 show, u8 freeze, u32 filter);
// 1 while shown, then once box_first (OK) or box_second (Cancel or closed), then 0.
u32 game_inputbox_result();
// The text the box held when it closed (at most 511 characters); kept until the next box shows.
const char* game_inputbox_text();
// The input box's handler reports its hiding with the answer and the input line's text.
void game_inputbox_hidden(u32 answer, const char* text);

// The loading splash: shown (and returned) at once, kept until game_hide_splash.
c_item_t* game_show_splash(bool loading);
void game_splash_text(const char* text, bool redraw);
void game_hide_splash();
// The text the splash shows in its component 100.
const char* game_get_splash_text();

// Console: "g_set_fov <degrees>" sets the running world's field of view.
void g_set_fov_command();
// Change callbacks of g_console (opens or closes the console window) and g_crosshair.
bool g_console_changed(cvar_t* variable, const char* value);
bool g_crosshair_changed(cvar_t* variable, const char* value);
