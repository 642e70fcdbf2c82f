// The target of the archery mini game: it stands at a random spot of a rectangle of the level,
// facing the hunter, for a showing while a countdown beeps, then fades out and comes back
// elsewhere; a hit scores by the ring struck, makes that ring flash and goes to the mini game,
// and a close-up window in a corner of the screen shows the target with its arrows. Registered
// as "mini_games.archery_target".
#pragma once

#include "rules/targets/target.h"
#include "rules/targets/target_hit.h"
#include "rules/targets/target_model.h"
#include "tolv/evalue.h"

constexpr u32 archery_target_max_skins = 4;
constexpr f32 archery_default_extent = 500.0f;      // world units: "width" and "depth"
constexpr f32 archery_first_showing = 20.0f;        // s a showing lasts until a mini game says
constexpr f32 archery_first_beep = 4.0f;            // s left at the first countdown beep
constexpr f32 archery_final_beep = 1.0f;            // s left at the final beep
constexpr f32 archery_fade_speed = 4.0f;            // alpha per second, out and in
constexpr f32 archery_flash_time = 16.0f;           // flash timer after a scoring hit
constexpr f32 archery_flash_rate = 4.0f;            // flash timer units per second of world time
constexpr f32 archery_marker_size = 3.0f;           // world units each side of a marker's centre
constexpr const char* archery_closeup_material = "/materials/ui/archery_closeup_window.mat";
constexpr const char* archery_closeup_message = "@@g_lc_targetcloseupview@@";

// The close-up window, in pixels of the UI reference mode from the window's right and bottom
// edges: x from w - 170 a to w - 16 a, y from h - 290 b to h - 16 b.
constexpr f32 archery_closeup_left = 170.0f;
constexpr f32 archery_closeup_right = 16.0f;
constexpr f32 archery_closeup_top = 290.0f;
constexpr f32 archery_closeup_bottom = 16.0f;
// Where the target model stands in the close-up's camera space, and how its marks are scaled.
constexpr f32 archery_closeup_height = -12.5f;
constexpr f32 archery_closeup_distance = -200.0f;

class archery_target_t : public target_t {
public:
    // Exposed values.
    char model_name[target_name_size] = {};        // "model_name": the target model
    ev_array_t model_skins;                        // "model_skins": target_name_t, kept with the entity
    ev_array_t model_alpha_skins;                  // "model_alpha_skins": the first dresses every part
    char flash_win_skin[target_name_size] = {};    // "flash_win_skin": a flashing ring's material
    f32 width = archery_default_extent;            // "width": across the rectangle (local x), world units
    f32 depth = archery_default_extent;            // "depth": along it (local z), world units
    char pip_sound_name[target_name_size] = {};    // "pip_sound_name": countdown beep
    char final_pip_sound_name[target_name_size] = {};   // "final_pip_sound_name": last beep

    // Run-time state.
    target_model_t model;               // empty when it did not load
    target_hit_list_t hits;             // the marks of this showing; from stage 0
    target_hit_t last_hit;              // the most recent hit record
    bool hit_this_showing = false;      // a hit came during the current showing
    bool first_frame = true;            // true until the first frame in play has run
    vec3 hunter_position;               // the hunter's position at the first frame, world units
    vec3 spot;                          // where the target stands now, world units
    axial_t spot_rotation;              // m model to world, inv world to model at the spot
    quat_t spot_turn;                   // the same rotation as a quaternion
    f32 time_left = 0.0f;               // s of the showing, in time-scaled seconds
    f32 time_per_showing = archery_first_showing;   // s; the archery range shortens it per level
    f32 next_beep = archery_first_beep; // s left at which the next beep sounds
    bool last_beep_played = false;      // the final beep of this showing sounded
    f32 fade_alpha = 1.0f;              // 0 gone .. 1 fully shown
    f32 fade_speed = 0.0f;              // alpha per second: -4 fading out, 4 fading in, 0 still
    f32 flash_timer = 0.0f;             // runs down at 4 a second while flashing
    bool flashing = false;              // the ring of the last hit flashes
    f32 sideways_offset = 0.0f;         // world units across the rectangle the spots shift by
    u32 showings = 0;                   // showings finished
    intptr_t pip_sound = 0;             // owned; 0 none
    intptr_t final_pip_sound = 0;       // owned; 0 none
    c_item_t* closeup_window = nullptr; // counted: the close-up window's material
    c_item_t* flash_skin = nullptr;     // counted: "flash_win_skin"
    c_item_t* alpha_skin = nullptr;     // counted: the first of "model_alpha_skins"

    // Exposed values, newest first, then those of object_e.
    static const evalue_def_t defs[];
    // Init stages -10, 0, 10 and 11; destroy stage 0.
    static const entity_stages_t init_stages;

    archery_target_t();
    ~archery_target_t() override;

    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "archery_target"; }
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    // Stage -10 forgets the last hit and the close-up; stage 0 loads the model and the beeps;
    // stage 11 dresses the parts and readies the first showing.
    i32 init(i32 stage) override;
    // Stage 0 frees the sounds and the materials.
    void destroy(i32 stage) override;
    // Every frame in play: the showing's clock, the beeps, the fading and moving, the flash.
    void handler() override;
    // After the first frame: the target at its spot, faded, with its marks when fully shown.
    void draw() override;
    // The editor shows and bounds the rectangle.
    bool edit_get_range(vec3* min, vec3* max) const override;
    void edit_draw(i32 edit_state, edit_draw_list_t* list) override;

    // The segment against the target at its spot.
    bool ray_test(const vec3* from, const vec3* to, part_hit_t* hit, vec3* point) override;
    // Keeps the mark; a numbered ring flashes and its points go to the mini game.
    void projectile_hit(const part_hit_t* hit, projectile_t* projectile, const vec3* from, const vec3* to,
                        const vec3* point) override;
    void clear_hits() override;
    // Shifts the spots across the rectangle by (level - 8) x width x 0.05, level taken as
    // unsigned, clamped to the rectangle; once at its right edge the shift stays.
    void set_level(u32 level) override;

    // A marker cross at point: two lines through it, 3 world units each way along x and z.
    virtual void draw_marker(const vec3* point, u32 colour);
    // The close-up window into the UI render context (the range's draw_closeup hands it on).
    virtual void draw_closeup(void* context);

    // Picks a new spot in the rectangle facing the remembered hunter position.
    void choose_spot();
    // The four corners of the rectangle in the world, in order round it.
    void rectangle_corners(vec3 out[4]) const;

private:
    void release();
    // Part part (every part for -1) wears the material of path.
    void dress_parts(const char* path, i32 part);
    void run_beeps();
    void run_fade(f32 t);
    void run_flash(f32 dt);
};
