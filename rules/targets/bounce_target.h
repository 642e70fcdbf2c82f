// A launcher of flying targets for a mini game: the game hands it a start point and a velocity,
// and it sends one of its forty pieces on a ballistic flight that bounces off the world, throws
// sparks and hisses, blinks a warning and explodes after a while or when shot. A shot piece
// scores 20 points for the game. Registered as "mini_games.bounce_target".
#pragma once

#include "render/render.h"
#include "rules/ranges/run_list.h"
#include "rules/targets/target.h"
#include "rules/targets/target_model.h"
#include "tolv/evalue.h"

class cd_geo_sphere_t;
class game_world_t;

constexpr u32 bounce_piece_count = 40;
constexpr u32 bounce_max_names = 4;                 // entries of each skin and sound list used
constexpr f32 bounce_default_gravity = 9.81f / 0.02f;   // 9.81 m/s² in world units: 490.50003
constexpr f32 bounce_default_elasticity = 1.0f;
constexpr f32 bounce_step = 1.0f / 60.0f;           // s of one physics step: 0.016666668
constexpr f32 bounce_flight_time = 14.0f;           // s a piece flies before it warns
constexpr f32 bounce_warning_time = 5.0f;           // s it blinks before it explodes
constexpr f32 bounce_explosion_time = 0.8f;         // s its explosion lasts
constexpr f32 bounce_miss_radius = 250.0f;          // world units: a piece exploding this near the hunter is a miss
constexpr i32 bounce_hit_points = 20;               // points of a shot piece
constexpr f32 bounce_hit_scale = 1.5f;              // a piece is shot at this much larger than it is
constexpr f32 bounce_sweep_distance = 25.0f;        // the sweep's distance argument, world units
constexpr i32 bounce_sweep_mode = 3;                // trace filter mode of the sweep
constexpr f32 bounce_spin_divisor = 120.0f;         // |v| / 120 degrees of spin after a bounce
constexpr const char* bounce_flash_bone = "flash";  // the bone the sparks come from

// States of a piece.
constexpr u32 piece_idle = 0;
constexpr u32 piece_flying = 1;
constexpr u32 piece_warning = 2;
constexpr u32 piece_exploding = 3;
constexpr u32 piece_finished = 4;

// One of the forty pieces: its model, its flight and its effects.
struct bounce_piece_t {
    target_model_t model;             // empty when it did not load
    i32 flash_bone = -1;              // the model's bone "flash", -1 none
    vec3 scale{1.0f, 1.0f, 1.0f};     // model scale per axis
    bool visible = true;              // drawn while flying and warning
    vec3 position;                    // world units
    vec3 velocity;                    // world units per second
    vec3 acceleration;                // world units per second squared
    quat_t orientation;               // unit; no rotation at launch
    quat_t spin;                      // turn applied every step
    u32 state = piece_idle;           // piece_* state
    u32 requested_state = piece_idle; // state the next step switches to
    f32 state_timer = 0.0f;           // s left in the state
    bool blink = false;               // warning phase: wears the warning material this step
    particle_system_t explosion;      // explosion effect
    bool explosion_on = false;        // the explosion emits
    vec3 explosion_position;          // where it went off, world units
    particle_system_t sparks;         // sparks during the flight
    bool sparks_on = false;           // the sparks emit
    vec3 sparks_position;             // the "flash" bone, world units
    intptr_t explosion_sound = 0;     // owned; 0 none
    intptr_t drop_sound = 0;          // owned; 0 none
    intptr_t spark_sound = 0;         // owned, looped; 0 none
};

class bounce_target_t : public target_t {
public:
    // Exposed values ("position" is object_e's).
    f32 gravity = bounce_default_gravity;          // "gravity": downward, world units per second squared
    f32 elasticity = bounce_default_elasticity;    // "elasticity": velocity factor after a bounce
    char model_name[target_name_size] = {};        // "model_name": a piece's model
    char model_animation_name[target_name_size] = {};   // "model_animation_name": kept with the entity
    ev_array_t model_skins;                        // "model_skins": the first is the normal material
    ev_array_t explosion_warning_model_skins;      // "explosion_warning_model_skins": the first blinks
    char explosion_particles_name[target_name_size] = {};   // "explosion_particles_name"
    char spark_particles_name[target_name_size] = {};       // "spark_particles_name"
    ev_array_t explosion_sound_names;              // "explosion_sound_names": one drawn per piece
    ev_array_t drop_sound_names;                   // "drop_sound_names": played at launch
    ev_array_t spark_sound_names;                  // "spark_sound_names": looped in flight

    // Run-time state.
    bounce_piece_t* pieces = nullptr;   // [bounce_piece_count]; owned, host memory, from stage 0
    run_list_t runs;                    // one node per piece: the free and the flying ones
    bounce_piece_t* last_touched = nullptr;   // the piece of the last ray_test's touch; borrowed
    c_item_t* normal_skin = nullptr;    // counted: the first of "model_skins"
    c_item_t* warning_skin = nullptr;   // counted: the first of "explosion_warning_model_skins"
    cd_geo_sphere_t* sphere = nullptr;  // counted: swept along each flight step
    vec3 hunter_position;               // the hunter's position at the first frame in play
    bool first_frame = false;           // true once the hunter's position is taken

    // Time not yet stepped, shared by every bounce target: each handler adds its frame time and
    // runs the whole steps it holds.
    static f32 step_clock;

    // Exposed values, newest first, then those of object_e.
    static const evalue_def_t defs[];
    // Init stages -10, 0 and 10; destroy stage 0.
    static const entity_stages_t init_stages;

    bounce_target_t();
    ~bounce_target_t() override;

    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "bounce_target"; }
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    // Stage 0 makes the forty pieces with their models, effects and sounds.
    i32 init(i32 stage) override;
    // Stage 0 frees the pieces, the sphere and the materials.
    void destroy(i32 stage) override;
    // Every frame: the hunter's position once, then the physics steps the shared clock holds.
    void handler() override;
    // The flying pieces and their effects.
    void draw() override;

    // Sends a free piece from start with velocity (world units, per second); false, and nothing
    // sent, when all forty are out.
    bool launch(const vec3* start, const vec3* velocity);
    // The segment against the flying and warning pieces, each shot at 1.5 times its size; the
    // nearest touch's piece is remembered.
    bool ray_test(const vec3* from, const vec3* to, part_hit_t* hit, vec3* point) override;
    // The remembered piece explodes and the mini game hears of 20 points.
    void projectile_hit(const part_hit_t* hit, projectile_t* projectile, const vec3* from, const vec3* to,
                        const vec3* point) override;
    // True while a piece is out.
    bool is_active() const override;
    // Every piece still out goes back to the pool.
    void clear_hits() override;

    // One physics step of h seconds for a piece: state change, the state's step, its timer.
    void step_piece(bounce_piece_t* piece, f32 h);
    // The piece a node of the run list stands for (node i is piece i), or null.
    bounce_piece_t* piece_of(const run_node_t* node) const;

private:
    void make_pieces();
    void release();
    void enter_piece_state(bounce_piece_t* piece);
    void fly(bounce_piece_t* piece, f32 h);
    void draw_piece(game_world_t* world, bounce_piece_t* piece);
};
