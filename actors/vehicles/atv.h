// The quad bike the hunter can ride ("actors.atv"): a rigid box body carried by four suspended
// wheel rays, driven at its front axle, held sideways by tyre forces, and turned into a wreck
// when it lands on its roof, falls too fast or sinks. Placed beside the hunter at the level's
// start; activation mounts and dismounts the rider; the hunter drives it through vehicle_t.
#pragma once

#include "actors/vehicles/vehicle.h"
#include "ai/ai.h"
#include "module/base/object_e.h"
#include "world/world.h"

struct map_object_t;
class particle_system_t;
class hunter_t;
struct psm_t;

constexpr i32 atv_wheel_count = 4;
constexpr f32 atv_gravity = 490.50003f;            // units/s², 9.81 m/s² at 50 units a metre
constexpr f32 atv_spring = 294.30002f;             // suspension force per unit mass at full load
constexpr f32 atv_damping = 0.5f;                  // of the velocity along the spring
constexpr f32 atv_top_speed = 405.00003f;          // units/s along the body's forward axis
constexpr f32 atv_forward_force = 300.0f;          // per unit mass
constexpr f32 atv_backward_force = 200.0f;         // per unit mass
constexpr f32 atv_side_limit = 8000.0f;            // sideways velocity a tyre answers, units/s
constexpr f32 atv_side_limit_backing = 4000.0f;    // on the rear tyres while backing
constexpr f32 atv_coast_decay = 0.03f;             // of the speed kept per second without throttle
constexpr f32 atv_wreck_spin_decay = 0.1f;         // of a wreck's spin kept per second
constexpr f32 atv_crash_fall = 750.0f;             // units/s downward that wreck the bike
constexpr f32 atv_crash_sound_speed = 250.0f;      // units/s of horizontal impact that clatter
constexpr f32 atv_crash_sound_pause = 2.0f;        // s between two crash sounds
constexpr f32 atv_rest_speed = 25.0f;              // units/s below which a parked-down bike stops
constexpr f32 atv_steer_limit = 30.0f;             // degrees either way
constexpr f32 atv_steer_rate = 50.0f;              // degrees/s away from straight
constexpr f32 atv_steer_back_rate = 100.0f;        // degrees/s towards straight, input or not
constexpr f32 atv_turn_pose_span = 0.48f;          // of the turn animation per 30 degrees
constexpr f32 atv_use_range_sq = 10000.0f;         // squared units within which it is usable
constexpr f32 atv_dismount_speed_sq = 2500.0f;     // squared units/s above which no one gets off
constexpr f32 atv_water_probe = 50.0f;             // units above the centre that must stay dry
constexpr f32 atv_box_height = 20.0f;              // units
constexpr i32 atv_icon_parked = 47;                // map-object icon codes
constexpr i32 atv_icon_ridden = 48;

// One of the four wheels: a ray under a corner of the box, and how its model is posed.
struct atv_wheel_t {
    vec3 attach;                 // body frame: a box corner inset by 1 unit, y 0
    vec3 rest;                   // wheel bone at suspension weight 0, moved out by half the tyre
    f32 travel = 0.0f;           // bone drop between suspension weights 0 and 1, units
    f32 distance = 0.0f;         // attach to ground along the body's down axis; susp_length +
                                 //   0.01 when nothing is under the wheel
    vec3 ground_normal{0.0f, 1.0f, 0.0f};   // of the face under the wheel; its y is the tyre's
                                            //   "friction" (the ground has no other grip value)
    vec3 bounds_max;             // wheel model's vertex box; bounds_max.y (x 0.9) is the radius
    vec3 bounds_min;
    i32 bone = -1;               // wheel bone of the body model
    i32 susp_anim = -1;          // its suspension animation's descriptor on the body model
};

class atv_t : public object_e, public geom_owner_t, public activatable_t, public vehicle_t {
public:
    vec3 box_size;                          // width, 20, length; units
    cd_geo_box_t* geom = nullptr;           // counted (one reference); null until set up
    phys_body_t* body = nullptr;            // owned (host memory)
    u8 collision_handled = 0;               // the collision response ran in this physics step
    f32 step_time = 0.0f;                   // s, the current physics step
    i32 drive_state = 0;                    // 0 no throttle, 1 forward, 2 backward
    i32 enter_bone = -1;                    // body bone where the rider gets on and off
    vec3 held_linear_velocity;              // last handed to accept_contact
    vec3 held_angular_velocity;
    atv_wheel_t wheels[atv_wheel_count];    // front left, front right, rear left, rear right
    f32 susp_length = 25.0f;                // units: front-left radius + travel once loaded
    f32 steer = 0.0f;                       // degrees [-30, 30], positive left
    f32 wheel_spin = 0.0f;                  // degrees [0, 360)
    u32 touching = 0;                       // wheel rays that hit in the last wheel test [0, 4]
    c_item_t* front_wheel_model = nullptr;  // counted model items
    c_item_t* rear_wheel_model = nullptr;
    c_item_t* body_model = nullptr;
    i32 turn_anim = -1;                     // descriptor of "atv_turn.psa" on the body model
    f32 turn_anim_length = 0.0f;            // s
    i32 rider_turn_anim = -1;               // descriptor on the rider's model, -1 none
    c_item_t* rider_model = nullptr;        // the hunter's body model; counted while ridden
    f32 rider_turn_length = 0.0f;           // s
    i32 sit_behavior = -1;                  // the rider's "atv_sit" behaviour
    struct exhaust_t {
        i32 bone = -1;                          // "Bone05", "Bone06"; -1 leaves the emitter idle
        particle_system_t* emitter = nullptr;   // owned (host memory); emits while ridden
    };
    exhaust_t exhaust[2];
    vec3 wheel_force[atv_wheel_count];      // body frame, the springs' last forces
    vec3 wheel_damping[atv_wheel_count];    // body frame, the dampers' last forces
    vec3 step_scratch;                      // cleared at each physics step
    map_object_t* map_object = nullptr;     // the level controller's record; borrowed from it
    u8 engaged = 0;                         // a rider is on: the physics forces run
    u8 rider_seated = 0;                    // the rider's seated pose is drawn with the bike
    u8 wrecked = 0;                         // crashed; final
    vec3 rest_position;                     // position and orientation while wrecked
    vec3 rest_orientation;
    intptr_t start_sound = 0;               // host sound handles, 0 none; owned
    intptr_t stop_sound = 0;
    intptr_t idle_sound = 0;
    intptr_t run_sound = 0;
    intptr_t crash_sounds[3] = {};
    f32 crash_sound_timer = 0.0f;           // s until the next crash sound may play
    u8 active = 0;                          // placed at init; otherwise handler and draws idle
    f32 engine_volume = 0.0f;               // engine sound levels and their targets [0, 1+]
    f32 engine_rate = 0.0f;
    f32 engine_volume_target = 0.0f;
    f32 engine_rate_target = 0.0f;

    static const entity_stages_t init_stages;      // stage 0
    static const entity_stages_t destroy_stages;   // stage 0

    atv_t();
    ~atv_t() override;
    atv_t(const atv_t&) = delete;
    atv_t& operator=(const atv_t&) = delete;

    // Stage 0: the models and wheels, the box and body, then the placing beside the hunter; -1
    // when a model, bone or animation is missing (reported), inactive when no spot is found.
    i32 init(i32 stage) override;
    void destroy(i32 stage) override;
    void handler() override;
    void pre_draw() override;
    void draw() override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    const entity_stages_t* get_destroy_list() const override { return &destroy_stages; }
    // The body's live position and orientation; while wrecked, the rest values.
    void get_placement(placement_t* out) const override;

    // vehicle_t
    void get_position(vec3* out) const override;
    void get_orientation(vec3* out) const override;
    void drive() override;
    void mount_complete() override;
    void rider_setup() override;
    void dismount_done() override;
    f32 get_scent() const override { return 1.0f; }
    f32 get_noise() const override { return drive_state == 0 ? 0.6f : 1.0f; }
    f32 get_visibility() const override { return get_noise(); }
    i32 get_rider_behavior() const override { return sit_behavior; }
    const char* get_class_name() const override { return "actors.atv"; }

    // activatable_t: 0.0 while ridden; -1.0 with busy hands or beyond 100 units; else the
    // squared distance from the hunter to the box's centre.
    f64 use_priority(i32 user) override;
    void activated(i32 user) override;

    // geom_owner_t (atv_physics.cpp): on_contact is the collision response, test the rest and
    // wheel spin, on_step drive, gravity and friction, apply_forces the suspension.
    void on_contact(const cd_hit_t* hit, u32 side) override;
    bool test(vec3* move, quat_t* turn) override;
    void on_step(float dt) override;
    void apply_forces() override;
    bool accept_contact(u32 kind, vec3* velocity, vec3* angular, const cd_hit_t* impact) override;

    // Steering for dt seconds with left and right input values [0, 1] (drive reads them from
    // the impulses), then the wheel bones and turn poses follow.
    void steer_by(f32 left, f32 right, f32 dt);
    // Wrecks the bike: its rider dies, it settles on the ground below and stands still.
    void crash();
    // Casts the four wheel rays from the body's live state (atv_physics.cpp).
    void test_wheels();
    // The load steps of the models, wheels, box and body; false, reported, when one fails.
    [[nodiscard]] bool set_up();

private:
    void apply_steering();
    void pose_turn(psm_t* psm, i32 adesc, f32 length) const;
    void drive_forward();
    void drive_backward();
    void friction_and_limits(float dt);
    void set_map_icon(i32 icon);
    bool make_rider_turn();
    psm_t* rider_psm() const;
    void run_exhaust(f32 dt);
    void set_exhaust(bool on);
    hunter_t* lock_hunter(c_item_t** item) const;
    void free_sounds();
};
