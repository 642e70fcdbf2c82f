// The base of the mini-game targets that run along a path drawn in the editor: a smooth curve
// through up to eight points with per-point speeds, pauses, banks and animations, shot only
// while running, then a death animation and sound, a fall to the ground when it flew, a sink
// into it and the word to the range that it is finished.
#pragma once

#include "rules/targets/target.h"
#include "rules/targets/target_hit.h"
#include "rules/targets/target_model.h"
#include "tolv/evalue.h"
#include "tolv/vmath.h"

constexpr u32 path_max_points = 8;          // path points a target uses
constexpr u32 path_max_death_names = 8;     // death animations and death sounds each
constexpr u32 path_max_skins = 4;           // materials of a model

// States of a path target.
constexpr u32 path_idle = 0;        // invisible, waiting for start
constexpr u32 path_running = 1;     // on its way along the path; the only state it can be hit in
constexpr u32 path_dying = 2;       // hit: the death animation plays, a flyer falls
constexpr u32 path_dead = 3;        // on the ground, sinking for a second

constexpr f32 path_run_weight = 1.04f;            // weight of a running animation
constexpr f32 path_start_spread = 0.3f;           // s: a run starts up to this far into its animation
constexpr f32 path_blend_time = 0.3f;             // s from one point's animation to the next
constexpr f32 path_fall_acceleration = 981.00006f;   // world units per s^2
constexpr f32 path_sink_speed = 50.0f;            // world units per s while dead
constexpr f32 path_dead_time = 1.0f;              // s dead before idle
constexpr f32 path_near_distance = 250.0f;        // world units: the hunter counts this one as near
constexpr f32 path_chord_step = 0.01f;            // parameter step of the curve's length sum
constexpr f32 path_editor_step = 64.0f;           // world units between a new point and its neighbour
constexpr f32 path_default_death_rate = 2.0f;     // "death_sound_rate"

// The curve of one segment: where it starts and ends with its scaled tangents and its length.
struct path_segment_t {
    vec3 from;            // point_pos[i], world units
    vec3 from_tangent;    // unit handle direction at i times the handle length
    vec3 to;              // point_pos[j]
    vec3 to_tangent;      // unit handle direction at j times the handle length
    f32 length = 0.0f;    // world units along the curve with these tangents
};

class path_target_t : public target_t {
public:
    // Exposed values.
    ev_array_t point_pos;               // "point_pos": vec3 per point, world units
    ev_array_t point_curve;             // "point_curve": vec3 handle point per point
    ev_array_t point_speed;             // "point_speed": f32 animation speed factor per point
    ev_array_t point_time;              // "point_time": f32 pause at the point, s (0: none)
    ev_array_t point_bank;              // "point_bank": f32 bank at the point, degrees
    ev_array_t point_animation_names;   // "point_animation_names": target_name_t per point
    bool is_dropped = false;            // "is_dropped": keeps to the ground
    bool is_loop = false;               // "is_loop": the last point runs back to the first
    i32 target_score = 0;               // "target_score": points of a hit (simple target)
    f32 speed_multiplier = 1.0f;        // "speed_multiplier": factor on the animation time
    vec3 scale{1.0f, 1.0f, 1.0f};       // "scale": model scale
    ev_array_t death_animation_names;   // "death_animation_names": target_name_t, at most 8 used
    ev_array_t death_sound_names;       // "death_sound_names": target_name_t, at most 8 used
    f32 death_sound_rate = path_default_death_rate;   // "death_sound_rate": playback rate
    i32 difficulty = 1;                 // "difficulty": 0 low, 1 medium, 2 high; for the game

    // Run-time state.
    u32 state = path_idle;              // path_* state
    u32 requested_state = path_idle;    // the next handler call switches to it
    f32 state_timer = 0.0f;             // s; loses the frame time every frame
    target_model_t* model = nullptr;    // the model in use; owned by the concrete class
    target_hit_list_t hits;             // hits shown on the model, model space
    u32 segment = 0;                    // current segment
    f32 parameter = 0.0f;               // 0 to 1 along the current segment
    u32 segment_count = 0;              // points, minus one when the path is open; 0: no run
    f32 segment_lengths[path_max_points] = {};   // world units per segment (1 at a pause point)
    vec3 current_position;              // world units
    axial_t frame;                      // m model to world, inv world to model; no translation
    f32 speed_factor = 0.0f;            // interpolated "point_speed"
    vec3 velocity;                      // world units per s over the last running frame
    f32 pause_timer = 0.0f;             // s left of the pause at the current point
    i32 anim_current = -1;              // descriptor of the running animation, -1 none
    i32 anim_next = -1;                 // descriptor blended in, -1 none
    f32 weight_current = 0.0f;          // weights last given to the two descriptors
    f32 weight_next = 0.0f;
    bool blending = false;              // a blend to anim_next runs
    f32 blend_timer = 0.0f;             // s left of the blend
    i32 death_anim = -1;                // descriptor of the death animation, -1 none
    i32 death_anim_index = -1;          // animation of the chosen death, -1 none
    u32 death_frame = 0;                // last frame of the chosen death animation
    f32 fall_speed = 0.0f;              // world units per s
    f32 fall_height = 0.0f;             // world units left to fall
    vec3 fall_ground;                   // where a falling target lands
    intptr_t death_sounds[path_max_death_names] = {};   // owned sounds; 0 where a name failed
    u32 death_sound_count = 0;          // sounds created (empty names skipped)
    bool near_hunter = false;           // reported near the hunter in this run
    bool hunter_known = false;          // hunter_position was taken
    vec3 hunter_position;               // the hunter where the level first ran with him

    // Exposed values of the path, newest first, then those of object_e.
    static const evalue_def_t defs[];
    // Init stages -10 and 10 (the base's with the path's own work) and 0 (the model).
    static const entity_stages_t init_stages;

    path_target_t();
    ~path_target_t() override;

    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "path_target"; }
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    // Stage -10 creates the death sounds and measures the segments; stage 10 resets.
    i32 init(i32 stage) override;
    // Stage 0 deletes the death sounds and forgets the segments; the hit list goes as well.
    void destroy(i32 stage) override;
    // Every frame: the state timer runs down, a requested state is left and entered, the state
    // is updated with the world frame time.
    void handler() override;
    // Nothing while idle; else the model at its place and frame with its attachments and marks.
    void draw() override;

    // The editor: a new point 64 along x from its neighbour with its handle 64 along x and z,
    // the extent over the entity and every point, the curve drawn through its points.
    bool edit_val_changed(const char* value_name, i32 index, const char* old_text, const char* new_text,
                          edit_trace_fn trace, edit_move_fn move) override;
    bool edit_get_range(vec3* min, vec3* max) const override;
    void edit_draw(i32 edit_state, edit_draw_list_t* list) override;

    // Only a running target with a model can be touched.
    bool ray_test(const vec3* from, const vec3* to, part_hit_t* hit, vec3* point) override;
    void clear_hits() override;

    // The operations path targets add, in slot order.
    // Back to idle at once; the deer becomes a new deer first.
    virtual void reset();
    // Asks for the running state; the next handler call starts the run.
    virtual void start();
    // Draws what the model carries, inside its transform.
    virtual void draw_attachments() {}
    // Entry actions of the state just taken.
    virtual void enter_state();
    // The work of the current state over dt seconds.
    virtual void update_state(f32 dt);
    // Exit actions of the state being left.
    virtual void leave_state();

    // What the games ask.
    [[nodiscard]] bool is_running() const { return state == path_running; }
    [[nodiscard]] bool is_idle() const { return state == path_idle && requested_state == path_idle; }
    // Whether the hunter was reported near in this run.
    [[nodiscard]] bool is_near_hunter() const { return near_hunter; }
    // Points of the path in use (at most 8).
    [[nodiscard]] u32 point_count() const;

    // The curve at segment k and parameter t: position, frame and speed factor. False when the
    // ground frame of a dropped target finds no ground (nothing written then) or the path has
    // no segment.
    bool evaluate(u32 k, f32 t, vec3* position, axial_t* rotation, f32* speed) const;
    // The segment k of the curve with its tangents and length; false past the points.
    bool segment_curve(u32 k, path_segment_t* out) const;
    // The length of the cubic from p0 to p1 with end tangents t0 and t1: chords every 0.01.
    static f32 curve_length(const vec3& p0, const vec3& t0, const vec3& p1, const vec3& t1);

protected:
    // The hit of the concrete targets: the record, the dying state and the points to the range.
    void take_hit(const part_hit_t* hit, projectile_t* projectile, const vec3* from, const vec3* to,
                  const vec3* point, f32 points);
    // Loads a model record with the path's animation tables; the record is the model in use
    // afterwards when the load worked.
    bool load_path_model(target_model_t* record, const char* file, const ev_array_t& skins);
    // Removes every animation descriptor the target put on the model in use.
    void stop_animations();

private:
    void measure_segments();
    void remove_run_descriptors();
    void begin_blend(i32 anim_index);
    void update_running(f32 dt);
    void update_dying(f32 dt);
    void refresh_hits();
    [[nodiscard]] f32 point_value(const ev_array_t& list, u32 i) const;
    [[nodiscard]] i32 point_anim(u32 i) const;
    void add_point(i32 index);
};
