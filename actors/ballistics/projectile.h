// One shot of a weapon, registered as "actors.projectile": a bullet, an arrow or a load of shot
// made of several pellets. The launch computes one trajectory per pellet, reports the shot to
// the level controller and may start the bullet camera; the handler then moves every pellet
// along its recorded points, tests the level's shootable targets and the world on each step,
// hands a target hit to that target and makes the impact effects of a world hit.
#pragma once

#include "actors/ballistics/ballistics.h"
#include "ai/ai.h"
#include "module/base/object_e.h"
#include "render/render.h"
#include "ui/ingame/ingame.h"

struct cd_hit_t;
struct shootable_node_t;
class game_bridge_t;

constexpr i32 projectile_name_size = 64;           // model, casing and smoke names, terminator included
constexpr f32 projectile_units_per_foot = 15.24f;  // world units of one foot
constexpr i32 projectile_bullet_steps = 1000;      // trajectory steps of a bullet
constexpr i32 projectile_bullet_every = 25;        // a bullet records every 25th step
constexpr i32 projectile_arrow_steps = 200;
constexpr i32 projectile_arrow_every = 7;
constexpr f32 projectile_far_units = 9144.0f;      // 200 yards: a free bullet camera ends beyond it
constexpr f32 projectile_near_clip = 17.0f;        // the saved near clip before any camera
constexpr f32 projectile_camera_clip = 5.0f;       // near clip while the bullet camera starts
constexpr f32 projectile_bullet_noise = 0.2f;      // loudness of a bullet's impact for the animals
constexpr f32 projectile_arrow_noise = 0.05f;
constexpr f32 projectile_arrow_entry_absorb = 3.0f;    // factor on a body part's entrance absorption
constexpr f32 projectile_arrow_travel_absorb = 0.04f;  // factor on a body part's travel absorption
constexpr f32 projectile_arrow_absorption = 0.04f;     // an arrow's factor on a part's entrance and exit absorption
constexpr f32 projectile_arrow_damage = 3.0f;          // an arrow's factor on a part's damage
constexpr i32 projectile_water_matter = 13;        // matter of a hit on a water surface

// Flight states.
constexpr i32 flight_waiting = 0;    // the bullet camera takes the view at the next frame
constexpr i32 flight_flying = 1;
constexpr i32 flight_done = 2;
// Bullet-camera states.
constexpr i32 bullet_cam_off = 0;
constexpr i32 bullet_cam_requested = 1;
constexpr i32 bullet_cam_following = 2;
constexpr i32 bullet_cam_ending = 3;

// One pellet of the shot: its trajectory (positions in world units), where it is and what it
// struck, and its three particle systems.
struct pellet_t {
    ballistics_t ballistics;           // settings and recorded points; the points are world positions
    i32 prev_index = 0;                // the current index at the start of the frame
    i32 index = 1;                     // end of the segment the pellet is on
    vec3 last_move;                    // world units: the last step's movement
    vec3 position;                     // world units
    bool finished = true;
    bool hit = false;                  // it struck a target
    particle_system_t trail;           // smoke behind the pellet, shown in bullet time
    particle_system_t puff;            // the impact's burst
    particle_system_t smoke;           // the impact's smoke
};

// One row of the impact table: what a bullet's hit on a matter leaves.
struct impact_effect_t {
    const char* puff;     // particle definition or null
    const char* smoke;    // particle definition or null
    i32 sound;            // hunter effect sound: 1 ricochet, 2 bullet_hit, 3 bullet_wood; 0 none
    bool decal;           // a "bullet_hole" is laid
};
// The impact row of a matter (any matter without a row of its own answers the fallback row).
const impact_effect_t& projectile_impact_of(i32 matter);
// True for the matters an arrow sticks in.
bool projectile_arrow_sticks(i32 matter);

// The four slanted planes that end a free bullet camera's flight at the level's sides, built
// from the bounds' corners and middle height, in the order the flight tests them.
void projectile_bound_planes(const vec3& min, const vec3& max, vec4 planes[4]);

class projectile_t : public object_e, public hit_projectile_t, public hud_bullet_cam_t {
public:
    // exposed values
    f32 ballistic_coef = 0.5f;
    f32 muzzle_velocity = 1700.0f;            // ft/s
    f32 weight = 200.0f;                      // grains
    i32 pellet_count = 1;                     // 0 counts as 1
    f32 pellet_drift = 0.0f;                  // degrees: largest random turn of a pellet's pitch and yaw
    bool arrow = false;
    char model[projectile_name_size] = {};    // impact bit drawn in flight and left by an arrow
    char casing[projectile_name_size] = {};   // impact bit the weapon ejects
    char projectile_smoke[projectile_name_size] = {};   // particle definition of each pellet's trail
    // run-time
    i32 model_bit = -1;                       // impact-bit indices; -1 until found
    i32 casing_bit = -1;
    pellet_t* pellets = nullptr;              // [pellet_count]; owned (host memory)
    i32 current_pellet = 0;                   // the pellet being processed
    f32 flight_time = 0.0f;                   // s
    i32 flight_state = flight_done;
    i32 cam_state = bullet_cam_off;
    vec3 origin;                              // world units
    vec3 target_point;                        // the target found on the path
    i32 target_pellet = 0;                    // the pellet that reaches it
    bool target_on_path = false;
    bool target_near = false;                 // the target is nearer than the camera's slow-down needs
    f32 saved_time_speed = 1.0f;
    f32 camera_factor = 0.0f;                 // the camera's distance factor [0, 1.5]
    f32 end_timer = 0.0f;                     // s
    f32 saved_near_clip = projectile_near_clip;
    shootable_node_t* locked_node = nullptr;  // the target the camera locks on; borrowed from the
                                              //   level's shootables manager
    quat_t locked_orientation;
    vec3 locked_offset;
    bool lock_pending = false;                // a target was hit; the camera locks on it while ending
    bool locked = false;
    bool plane_ended = false;                 // a side plane ended the flight; the camera stops with it
    bool shot_closed = true;                  // the level controller has closed the shot's evaluation

    static const evalue_def_t defs[];
    static const entity_stages_t init_stages;      // -10, 0, 10
    static const entity_stages_t destroy_stages;   // 0

    projectile_t();
    ~projectile_t() override;
    projectile_t(const projectile_t&) = delete;
    projectile_t& operator=(const projectile_t&) = delete;

    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "projectile"; }
    // Stage 0 finds the impact bits and makes the pellets; -1 (reported) without memory for them.
    i32 init(i32 stage) override;
    void destroy(i32 stage) override;
    void handler() override;
    void draw() override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    const entity_stages_t* get_destroy_list() const override { return &destroy_stages; }
    // The bullet camera's eye; the world process asks for it while the bridge's camera override
    // names this projectile, and the camera advances with every view it gives.
    void get_camera(placement_t* out) const override;

    // The current pellet's energy near a point, ft·lbf.
    f32 get_energy_at(const vec3& point) const;
    // ---- what a struck animal reads ----
    vec3 launch_point() const override { return origin; }
    u32 shot_pellets() const override { return pellet_count > 1 ? static_cast<u32>(pellet_count) : 1u; }
    // An arrow's model stays in the body; a bullet leaves none.
    i32 stuck_model() const override { return arrow ? model_bit : -1; }
    f32 energy_at(const vec3& point) const override { return get_energy_at(point); }
    f32 absorption_factor() const override { return arrow ? projectile_arrow_absorption : 1.0f; }
    f32 damage_factor() const override { return arrow ? projectile_arrow_damage : 1.0f; }
    f32 get_entry_absorb_scale() const { return arrow ? projectile_arrow_entry_absorb : 1.0f; }
    f32 get_travel_absorb_scale() const { return arrow ? projectile_arrow_travel_absorb : 1.0f; }
    // The character of the console variable that decides the bullet camera: '0' none, '1' with a
    // target on the path, '2' always.
    char bullet_cam_mode() const;
    // The orientation of a pellet: along its last movement once finished, else turning from its
    // segment's direction to the next one's as it moves along the segment.
    quat_t pellet_orientation(const pellet_t& p) const;
    // The rotation towards the pellet's segment, turning towards the next segment's by the time
    // fraction within it (the same direction on the last segment).
    quat_t segment_orientation(const pellet_t& p) const;

    // Fires the shot from origin (world units) at the aim angles (degrees), with the wind (mph),
    // the sight height (inches) and the sights elevation (degrees).
    void launch(const vec3& from, const vec3& aim, const vec3& wind, f32 sight_height, f32 sights_elevation);
    // Ends the flight: every trail stops emitting.
    void finish();
    void stop_bullet_cam() override;
    // The impact effects of a world hit of a pellet.
    void hit_effects(pellet_t* p, const vec3& normal, i32 matter, const vec3& at);

private:
    [[nodiscard]] bool make_pellets();
    void free_pellets();
    void aim_pellet(pellet_t* p, const vec3& aim, const vec3& wind, f32 sight_height, f32 sights_elevation);
    void search_path();
    void request_bullet_cam(game_bridge_t* bridge);
    void start_bullet_cam(game_bridge_t* bridge);
    // Steps a to g of one pellet's frame; false when the flight ended and the handler stops.
    bool fly_pellet(pellet_t* p, physproc* physics);
    // Step e: no hit on the way; the level's bounds decide.
    void fly_free(pellet_t* p, const vec3& to);
    void hit_world(pellet_t* p, const cd_hit_t& hit);
    void stop_pellet(pellet_t* p);
    void close_shot();
    void follow(placement_t* out);
    void set_trails(bool on);
};

// The projectile of an entity, or null for any other.
projectile_t* projectile_of(entity_base_t* entity);
