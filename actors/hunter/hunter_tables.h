// The hunter's fixed numbers: postures and their sizes, movement states, body behaviours, the
// perception factors, the voice events and the level start's figures.
#pragma once

#include "tolv/types.h"

// Postures.
constexpr i32 hunter_stand = 0;
constexpr i32 hunter_crouch = 1;
constexpr i32 hunter_prone = 2;
constexpr i32 hunter_dead = 3;

// Per posture: body height, the water depth it cannot take, the depth it drowns at and the
// number the HUD shows. The dead hunter uses the standing row.
struct hunter_posture_row_t {
    f32 height;       // world units; the box is 45 x height x 45
    f32 too_deep;     // world units of water
    f32 drowns;       // world units of water
    i32 hud_number;
};
constexpr hunter_posture_row_t hunter_postures[4] = {
    {100.0f, 60.0f, 85.0f, 1}, {75.0f, 35.0f, 60.0f, 2}, {35.0f, 10.0f, 20.0f, 3}, {100.0f, 60.0f, 85.0f, 1}};
constexpr f32 hunter_box_width = 45.0f;       // world units along x and z
constexpr f32 hunter_step_factor = 0.15f;     // stair step = body height x this, rounded

// Posture change states.
constexpr i32 hunter_change_none = 0;
constexpr i32 hunter_change_settling = 3;     // the idle of the new posture runs

// Movement states.
constexpr i32 hunter_still = 0;
constexpr i32 hunter_forward = 1;
constexpr i32 hunter_run = 2;
constexpr i32 hunter_backward = 3;
constexpr i32 hunter_left = 4;
constexpr i32 hunter_right = 5;
constexpr i32 hunter_run_left = 6;
constexpr i32 hunter_run_right = 7;

// View modes.
constexpr i32 hunter_view_first = 0;
constexpr i32 hunter_view_external = 1;
constexpr i32 hunter_view_utility = 2;

// Head bob kinds (index of the bob speeds).
constexpr i32 hunter_bob_walk = 0;
constexpr i32 hunter_bob_run = 1;
constexpr i32 hunter_bob_crouch = 2;
constexpr i32 hunter_bob_prone = 3;
constexpr i32 hunter_bob_strafe = 4;          // strafing crouched or prone
constexpr f32 hunter_bob_limit = 0.6f;
constexpr f32 hunter_bob_rate = 2.6f;

// Body behaviours, looked up by name in this order.
constexpr i32 hunter_behavior_count = 22;
constexpr const char* hunter_behavior_names[hunter_behavior_count] = {
    "walk", "walk1", "walk2", "walk3", "backwalk", "stand", "run", "run1", "run2", "run3", "crouch",
    "crouch_idle", "crawl", "crawl_idle", "strafe_left", "strafe_right", "run_strafe_left", "run_strafe_right",
    "death", "photopose", "crouch_back", "crawl_back"};
enum hunter_behavior_t : i32 {
    hb_walk = 0, hb_backwalk = 4, hb_stand = 5, hb_run = 6, hb_crouch = 10, hb_crouch_idle = 11, hb_crawl = 12,
    hb_crawl_idle = 13, hb_strafe_left = 14, hb_death = 18, hb_photopose = 19, hb_crouch_back = 20, hb_crawl_back = 21,
};

// Channels of the body model's behaviour instance.
constexpr u32 hunter_channel_body = 0;
constexpr u32 hunter_channel_arms = 1;
constexpr u32 hunter_channel_pose = 2;
constexpr u32 hunter_channel_count = 3;

// Look and move.
constexpr f32 hunter_turn_rate = 50.0f;       // degrees per s of the look keys
constexpr f32 hunter_pitch_limit = 85.0f;     // degrees, first person
constexpr f32 hunter_orbit_pitch_limit = 90.0f;
constexpr f32 hunter_orbit_prone_pitch = -10.0f;
constexpr f32 hunter_orbit_min = 50.0f;       // world units
constexpr f32 hunter_orbit_max = 750.0f;
constexpr f32 hunter_orbit_start = 400.0f;
constexpr f32 hunter_zoom_rate = 100.0f;      // world units per s
constexpr f32 hunter_walk_push = 75.0f;       // world units per s added to the root movement
constexpr f32 hunter_crouch_strafe = 40.0f;
constexpr f32 hunter_prone_strafe = 20.0f;
constexpr f32 hunter_run_factor = 1.5f;
constexpr f32 hunter_slow_factor = 0.7f;      // while a sight overlay holds the view
constexpr f32 hunter_fly_strafe = 0.3f;
constexpr i32 hunter_fly_impulse = 123;       // the impulse without a name: free flight

// Physics.
constexpr f32 hunter_mass = 75.0f;
constexpr f32 hunter_inertia_box = 10.0f;     // edge of the box whose inertia the body takes
constexpr f32 hunter_mover_advance = 31.5f;   // the smaller of 45 and 35, times 0.9
constexpr f32 hunter_gravity = 490.5f;        // world units per s^2
constexpr f32 hunter_fatal_fall = -750.0f;    // vertical world units per s that kill on contact
constexpr f32 hunter_below_floor = 500.0f;    // units under the level's lowest ground that end a fall
constexpr f32 hunter_slide_time = 0.5f;       // s
constexpr f32 hunter_slide_push = 50.0f;
constexpr f32 hunter_touch_pause = 0.5f;      // s between touch sounds
constexpr f32 hunter_thorn_pause = 3.0f;      // s after touching matter 17
constexpr i32 hunter_thorn_matter = 17;
constexpr i32 hunter_water_matter = 13;
constexpr i32 hunter_matter_count = 256;
constexpr f32 hunter_dry = -3.37e38f;         // water depth and surface out of water

// Perception.
constexpr f32 hunter_posture_factor[4] = {1.0f, 0.75f, 0.5f, 0.0f};
constexpr f32 hunter_move_noise[8] = {0.3f, 0.5f, 0.9f, 0.5f, 0.5f, 0.5f, 0.9f, 0.9f};
constexpr f32 hunter_scent_rest = 0.8f;
constexpr f32 hunter_scent_overuse_rate = -0.01f;   // per s back down from 1.0

// Voice events.
constexpr i32 hunter_voice_count = 15;
constexpr i32 hunter_voice_none = 15;
constexpr i32 hunter_voice_immediate = 9;     // events from here on sound at once, cooled down
constexpr f32 hunter_voice_timeout = 30.0f;   // s, when player.def gives none
constexpr const char* hunter_voice_names[hunter_voice_count] = {
    "hit", "miss", "cheat", "hit_animal", "hit_animal_vitals", "hit_animal_heart", "hit_animal_lung",
    "hit_animal_spine", "hit_animal_head", "action", "attacked", "monster", "small", "trail", "trophy"};

// Effect sound sections of player.def, by effect index (slot 1 stays empty).
constexpr i32 hunter_effect_count = 5;
constexpr i32 hunter_effect_death = 0;
constexpr const char* hunter_effect_names[hunter_effect_count] = {"death", nullptr, "ricochet", "bullet_hit",
                                                                  "bullet_wood"};

// Level start.
constexpr f32 hunter_spin_step = 20.0f;       // degrees per draw
constexpr f32 hunter_spin_done = -1.0f;
constexpr i32 hunter_bar_width = 1004;        // pixels of the full loading bar
constexpr f32 hunter_glimpse_time = 5.0f;     // s
constexpr f32 hunter_glimpse_distance = 1250.0f;
constexpr f32 hunter_glimpse_rise = 125.0f;
constexpr f32 hunter_animal_eye = 75.0f;      // the glimpse looks at the animal this far up
constexpr i32 hunter_glimpse_tries = 10;
constexpr f32 hunter_yards_per_unit = 0.021872265f;
constexpr f32 hunter_died_message_time = 15.0f;
constexpr f32 hunter_target_message_time = 20.0f;
constexpr u32 hunter_text_size = 256;         // bytes of a HUD line the hunter makes

// Flash colours (ARGB, as the flash's mark-up draws them: alpha, red, green, blue).
constexpr u32 hunter_flash_black = 0xff000000u;
constexpr u32 hunter_flash_death = 0xffff0000u;   // opaque red
constexpr u32 hunter_flash_hurt = 0x55ff0000u;    // a third of red
constexpr u32 hunter_flash_water = 0xb0828227u;
constexpr f32 hunter_tint_above = 17.0f;       // world units above the surface a rider's camera is tinted
constexpr f32 hunter_tint_release = 0.7f;      // s the water colour fades out

// Game types of the context's "game_type" the hunter tells apart.
constexpr i32 hunter_game_free_hunt = 1;
constexpr i32 hunter_game_test_range = 7;
constexpr i32 hunter_game_minigame = 8;

// Hands.
constexpr i32 hunter_max_items = 32;          // hand items one hunt holds
constexpr u32 hunter_def_name_size = 64;      // bytes of a definition name, terminator included
constexpr i32 hunter_use_weapon = 1;          // use_item modes
constexpr i32 hunter_use_item = 2;
constexpr i32 hunter_attach_long = 0;         // attachment slots
constexpr i32 hunter_attach_pistol = 1;
constexpr i32 hunter_attach_count = 2;
constexpr f32 hunter_arms_stop_blend = 3.0f;  // blend of the arms channel's stop after an unheld behaviour

// Utilities.
constexpr f32 hunter_climb_segment = 35.0f;   // world units of one ladder climb segment
constexpr f32 hunter_ladder_top_back = 63.649f;  // world units the top point lies back from the position
constexpr f32 hunter_slerp_rate = 2.0f;       // progress per s of a glide
constexpr f32 hunter_step_rate = 4.0f;        // progress per s of the ladder's first and last phase
constexpr f32 hunter_climb_rate = 3.0f;       // progress per s of a climb segment at full pace

// Riding.
constexpr i32 hunter_ride_on = 0;             // riding (with a vehicle)
constexpr i32 hunter_ride_mounting = 1;       // the mount animation runs
constexpr i32 hunter_ride_waiting = 2;        // the hands go down before the mount
constexpr i32 hunter_ride_leaving = -1;       // the dismount animation runs
constexpr f32 hunter_ride_pitch = -5.0f;      // degrees of the orbit camera on a vehicle
constexpr f32 hunter_ride_yaw = -40.0f;       // degrees of the orbit at the mount's start
constexpr f32 hunter_dismount_sweep = 100.0f; // world units above and below the spot
constexpr u32 hunter_dismount_filter = 10;    // trace filter mode of the dismount sweep

// Photo pose.
constexpr i32 hunter_photopose_impulse = 0x9c;   // "photopose" of the game client's table
constexpr f32 hunter_pose_pitch = -5.0f;      // degrees
constexpr f32 hunter_pose_yaw = 180.0f;       // degrees: the camera faces the hunter
constexpr f32 hunter_pose_distance = 250.0f;  // world units
constexpr f32 hunter_pose_eye_drop = 30.0f;   // world units the target lies below the eye
constexpr f32 hunter_pose_animal_range = 500.0f;  // world units: a downed animal nearer joins the photo
constexpr f32 hunter_pose_animal_pull = 0.4f; // share of the way from the animal to the eye point
