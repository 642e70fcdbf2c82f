// One light ambient animal of the ambient animals server: a model with up to ten named
// animations and a small machine of fourteen states (a bird flies, glides, soars, is spooked,
// falls when shot and dies; a ground animal walks, runs, sits, stands and swims). It is not an
// entity: the server creates, starts, updates, draws and deletes it.
#pragma once

#include "ai/navigation/nav_route.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

class def_obj_t;
class game_world_t;
class ai_environment_t;
struct c_item_t;
struct part_hit_t;
struct psm_t;
class physproc;

// Animations by index; ambient_no_anim plays none.
constexpr i32 ambient_anim_count = 10;
constexpr i32 ambient_no_anim = 10;
extern const char* const ambient_anim_names[ambient_anim_count];

// States by index.
enum ambient_state_e : i32 {
    ambient_no_state = -1,
    ambient_inactive = 0,
    ambient_dead,
    ambient_dying,
    ambient_falling,
    ambient_flying,
    ambient_gliding,
    ambient_running,
    ambient_soaring,
    ambient_spooked_flying,
    ambient_spooked_running,
    ambient_swimming,
    ambient_walking,
    ambient_sitting,
    ambient_standing,
    ambient_state_count
};
extern const char* const ambient_state_names[ambient_state_count];

constexpr f32 ambient_units_per_metre = 50.0f;
constexpr f32 ambient_blend_seconds = 0.3f;       // an animation change cross-fades this long
constexpr f32 ambient_rest_seconds = 1000.0f;     // timer of the resting states and of dying
constexpr f32 ambient_gravity = 490.50003f;       // units/s^2: 9.81 m/s^2
constexpr f32 ambient_no_ground_height = 5000.0f; // units a fall or a soar counts without ground
constexpr f32 ambient_route_reach_sq = 62500.0f;  // squared units: 250 from the last route point
constexpr f32 ambient_turn_seconds = 0.2f;        // a falling body turns over this long

// The kind's "parameters", in world units and seconds.
struct ambient_params_t {
    vec3 scale{1.0f, 1.0f, 1.0f};          // per axis
    i32 standard_behaviour = ambient_no_state;
    f32 standard_speed = 0.0f;             // animation playback rate
    f32 about_turn_duration = 0.0f;        // s a half turn takes
    f32 turn_rate = 1.0f;                  // 1 / about_turn_duration, 1.0 when that is ~0
    f32 persistent_direction_duration = 0.0f;   // s between flight changes
    f32 start_min_altitude = 0.0f;         // units above the ground a flight starts at, at least
    f32 start_max_altitude = 0.0f;         // units, at most
    f32 soar_min_altitude = 0.0f;          // units: below it a soaring bird climbs
    f32 soar_max_altitude = 0.0f;          // units: above it a soaring bird sinks
    i32 occasional_behaviour = ambient_no_state;
    f32 occasional_behaviour_duration = 0.0f;   // s
    f32 occasional_behaviour_frequency = 0.0f;  // s between occasional behaviours
    bool spookable = true;
    i32 spooked_behaviour = ambient_no_state;
    f32 spooked_proximity = 0.0f;          // units: a hunter nearer alarms the animal
    f32 spooked_speed = 0.0f;              // playback rate while spooked
    f32 spooked_duration = 0.0f;           // s
    f32 spooked_about_turn_duration = 0.0f;   // s
    f32 spooked_turn_rate = 1.0f;          // 1 / spooked_about_turn_duration, 1.0 when ~0
};

// The services an animal uses from the level; any may be null (a bare test, a scene).
struct ambient_world_t {
    physproc* physics = nullptr;           // the ground probes; borrowed
    ai_environment_t* ai = nullptr;        // the navigation of the routes; borrowed
    game_world_t* world = nullptr;         // drawing; borrowed
    f32 expiration = 10800.0f;             // s an animal lives before it turns inactive
};

class ambient_animal_t {
public:
    u32 kind = 0;                          // the kind's index in the server's list
    ambient_params_t params;
    // Motion record.
    vec3 position;                         // world units
    vec3 velocity;                         // units/s (the fall)
    quat_t orientation;                    // current; the model looks along -z
    quat_t start_rotation;                 // where a turn starts
    quat_t target_rotation;                // where a turn ends
    f32 speed = 0.0f;                      // animation playback rate
    f32 turn_progress = 0.0f;              // [0, 1]
    f32 turn_speed = 0.0f;                 // progress per second
    f32 bank = 0.0f;                       // degrees of roll at the end of the turn
    f32 previous_bank = 0.0f;              // degrees of roll at its start
    f32 climb = 0.0f;                      // +1 climbing, -1 sinking (soaring)
    f32 ground_height = 0.0f;              // y the fall ends at, world units
    vec3 hunter;                           // the hunter's position, set every frame
    vec3 report_position;                  // the last weapon report
    f32 report_level = 0.0f;               // its noise level
    i32 animation = ambient_no_anim;       // index of the playing animation
    i32 adesc = -1;                        // its descriptor, -1 none
    i32 fading_adesc = -1;                 // the animation fading out, -1 none
    f32 fade = 1.0f;                       // weight of the new animation while it fades in
    bool rest_ended = false;               // the one-shot animation of the state has ended
    i32 state = ambient_inactive;
    f32 occasional_counter = 0.0f;         // s since the last occasional behaviour
    f32 state_elapsed = 0.0f;              // s
    f32 state_duration = 0.0f;             // s; 0: the timer expires at once
    f32 life_elapsed = 0.0f;               // s since the start
    f32 expiration = 10800.0f;             // s
    c_item_t* model = nullptr;             // psm instance; owned (psm_free)
    i32 anims[ambient_anim_count];         // psm animation index of each name, -1 none
    vec3 sphere_centre;                    // bounding sphere, model frame
    f32 sphere_radius = 0.0f;              // model units
    f32 length = 1.0f;                     // model extent along x: the ground look-ahead
    bool loaded = false;                   // created completely
    bool placed = false;                   // a route start was found on the navigation
    // Route.
    nav_route_t route;                     // the walk through the navigation cells
    bool route_active = false;
    bool fleeing = false;                  // the route flees from route_goal
    vec3 route_goal;                       // world units
    vec3 route_point;                      // the point the animal heads for
    bool point_reached = false;            // it stood on route_point: it keeps its heading
    ambient_world_t level;                 // services of the last update

    ambient_animal_t();
    ~ambient_animal_t();
    ambient_animal_t(const ambient_animal_t&) = delete;
    ambient_animal_t& operator=(const ambient_animal_t&) = delete;

    // The state named exactly so, ambient_no_state for an unknown or missing name.
    static i32 state_by_name(const char* name);
    // Whether the state counts as alive (drawn, updated, not reusable).
    static bool state_active(i32 state);
    // The state's animation (ambient_no_anim for none) and whether it loops.
    static i32 state_animation(i32 state);
    static bool state_loops(i32 state);

    // Builds the animal of a kind's definition: model, animations, materials, parameters and
    // sphere, then "inactive". False (reported) when the model cannot be had; an unknown
    // animation name is reported and stops the animation list.
    [[nodiscard]] bool create(u32 kind_index, const def_obj_t* definition);
    // Reads "parameters" (metres to units, turn rates from the about-turn durations).
    void read_parameters(const def_obj_t* parameters);
    bool active() const { return state_active(state); }
    // The model's information, null without a model.
    psm_t* info() const;

    // Starts the animal at a point: the standard behaviour at the standard speed. The first
    // start needs a route start on the navigation; without one the animal stays "inactive".
    void start(const vec3& at, const ambient_world_t& services);
    // Stores and enters the state; starts its animation when that differs.
    void set_state(i32 next);
    void set_timer(f32 seconds);
    // One frame of an active animal.
    void update(f32 dt, const ambient_world_t& services);
    // A weapon fired: a spookable animal keeps it and is alarmed.
    void weapon_report(const vec3& at, f32 noise_level);
    // The segment against the animal: its sphere, then each visible part; the nearest hit point
    // (world units) goes to point. False for an inactive animal.
    bool ray_test(const vec3& from, const vec3& to, vec3* point);
    // A projectile struck: the state's hit.
    void projectile_hit();
    // Queues the model at the animal's place when it is active and its sphere visible.
    void draw(game_world_t* world);
    // World-space bounding sphere.
    void world_sphere(vec3* centre, f32* radius) const;
    // The progress of the state timer, 0 when its duration is 0.
    f32 progress() const { return state_duration > 0.0f ? state_elapsed / state_duration : 0.0f; }
    // The forward direction of the current orientation.
    vec3 forward() const { return orientation.rotate(vec3(0.0f, 0.0f, -1.0f)); }

private:
    void free_model();
    bool load_animations(const def_obj_t* animations);
    void apply_materials(const def_obj_t* materials);
    void compute_sphere();
    void play_animation(i32 index);
    void stop_animation();
    void advance_animation(f32 dt);
    vec3 take_motion();
    // The state's operations.
    void enter();
    void timer_expired();
    void update_state(f32 dt, const vec3& motion, f32 progress);
    void alarm();
    void rest_done();
    void occasional();
    // Flight.
    void flight_change(f32 bank_factor, const quat_t& next, f32 about_turn);
    void fly(f32 dt, f32 step, bool banked);
    void soaring_change();
    void spooked_flight_setup();
    void ground_setup(bool spooked);
    void ground_move(f32 step);
    void update_orientation();
    void start_altitude();
    void enter_fall();
    // Route through the AI environment's navigation.
    bool route_start(const vec3& at);
    void route_restart();
    bool route_advance();
};

// The server's ground probe: from above, one trace 10000 units down; otherwise traces through
// the point from 100 units above to 100 below, the reach times 5 after each miss, five tries.
// False without a hit: the point stays, the normal is up.
bool ambient_ground_probe(physproc* physics, const vec3& at, vec3* ground, vec3* normal, bool from_above);
