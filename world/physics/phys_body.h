// The rigid body that drives one collision geom: mass and inertia, force and torque
// accumulators, a working copy of the geom's transform block, and the character mover's
// parameters. The physics processor integrates every awake body once per fixed step (fourth-
// order Runge-Kutta), moves it with the character mover and commits the result to the geom.
// There is no gravity here: owners add it as a force.
#pragma once

#include "tolv/bmem_manager.h"
#include "world/collision/cd_geo.h"
#include "world/map/xform_block.h"

// The integrator's state: the first 13 floats of a transform block.
struct phys_state_t {
    vec3 angular;         // angular rate, radians per second, world frame
    quat_t orientation;   // unit rotation
    vec3 velocity;        // world units per second
    vec3 position;        // world units
};
static_assert(sizeof(phys_state_t) == 13 * sizeof(float), "the state is the block's first 13 floats");

// A force applied at a lever arm, both in the body frame; forces at one arm share a record.
struct phys_force_rec_t {
    phys_force_rec_t* next;   // next record of the body, or null
    vec3 force;               // body frame
    vec3 lever;               // body frame, from the body's position
};

constexpr u8 phys_quiet = 1u << 0;        // no force since the forces were last cleared
constexpr u8 phys_in_derivative = 1u << 1;// forces go to the second accumulators
constexpr u8 phys_working = 1u << 2;      // the working block holds the step's uncommitted state
constexpr u8 phys_rested = 1u << 3;       // the working block is a plain copy of the geom's

constexpr u32 phys_active = 1u << 0;      // activity: takes part in collision and is stepped
constexpr u32 phys_held = 1u << 1;        // activity: collides but is not stepped

constexpr float phys_step_time = 1.0f / 30.0f;   // s, the fixed physics step
constexpr float phys_angular_damping = 0.9f;     // factor per second on the angular rate

class phys_body_t {
public:
    vec3 move_delta;                  // motion asked for on top of integration; reset by commit
    quat_t turn_delta;                // turn asked for on top of integration; reset by commit
    vec3 spare_vec;                   // not used by the physics
    i32 spare_word = 0;               // not used by the physics
    i32 clip = 3;                     // 0: stop at the first impact; otherwise slide
    i32 step_height = 1;              // stair step, world units; <= 0: no stair steps
    float max_advance = 1.0f;         // world units per sweep test
    float max_turn = 1.0f;            // degrees per sweep test
    float slope_limit = -1.0f;        // least normal.y the body may stand on; -1: any surface
    u8 spare_bytes[4] = {0, 0, 0, 1}; // not used by the physics
    xform_block_t* current = nullptr; // the attached geom's block; null without a geom
    xform_block_t working;            // the body's own copy, written by integration and mover
    float mass = 0.0f;                // mass units
    float inv_mass = 0.0f;            // 1 / mass
    mat4 inertia;                     // body frame; identity with the last diagonal element 0
    mat4 inv_inertia;                 // body frame; same default
    vec3 force;                       // F, world frame
    vec3 torque;                      // tau, body frame
    vec3 force2;                      // F2 of the derivative under evaluation, world frame
    vec3 torque2;                     // tau2, body frame
    phys_force_rec_t* forces = nullptr; // records from the shared pool; owned
    u32 spare_words[2] = {0, 0};      // not used by the physics
    u8 flags = phys_quiet;            // phys_quiet, phys_in_derivative, phys_working, phys_rested
    u32 activity = phys_active;       // phys_active, phys_held; set by the owner
    u16 priority = 0;                 // step order, ascending
    cd_geo_t* geom = nullptr;         // the driven geom; borrowed, counted by its owner entity
    vec3 filed_lo{3.4e38f, 3.4e38f, 3.4e38f};     // the box the processor's hash files the geom
    vec3 filed_hi{-3.4e38f, -3.4e38f, -3.4e38f};  //   under; empty until the processor files it

    phys_body_t();
    ~phys_body_t();
    phys_body_t(const phys_body_t&) = delete;
    phys_body_t& operator=(const phys_body_t&) = delete;

    // Drives geom (null detaches): the geom's block gets zero velocities and the body's mass and
    // inertia, and the working block becomes a copy of it.
    void attach_geom(cd_geo_t* g);
    // The geom forgets the body, the body its geom and its force records.
    void detach_geom();
    // Mass m and the inertia of a solid box of full size (mass and extents must be positive).
    i32 set_box_mass(const vec3* size, float m);

    // Adds a world force (turned by frame's orientation when given). Ignored when |f|^2 <= 1e-6.
    void add_force(const vec3* f, const cd_geo_t* frame);
    // Adds a force at a point (each given in world terms or in a geom's frame): the force and
    // the torque about the body's position. Ignored when |f|^2 <= 1e-6.
    void add_force_at_point(const vec3* f, const cd_geo_t* force_frame, const vec3* point,
                            const cd_geo_t* point_frame);
    // An impulse at a point: changes the velocities at once.
    void apply_at_point(const vec3* j, const cd_geo_t* frame, const vec3* point, const cd_geo_t* point_frame);
    // A point of the body frame in world terms.
    void local_to_world(const vec3* p, vec3* out) const;
    // The world velocity of a point of the body (given in world terms or in a geom's frame):
    // the linear velocity plus the angular rate crossed with the lever arm, from the live state.
    void point_velocity(const vec3* point, const cd_geo_t* point_frame, vec3* out) const;
    // A point (world, or in frame's terms) relative to the body's position, in the body frame.
    void lever_arm(const cd_geo_t* frame, vec3* out, const vec3* point) const;
    // Normalises the quaternion and rebuilds the block's matrices and world inertia.
    static void update_matrices(xform_block_t* block) { xform_block_update_matrices(block); }

    // One Runge-Kutta step from the geom's block into the working block, or one copy for a
    // quiet body at rest.
    void integrate(float dt);
    // Empties the force records, zeroes F and tau, sets the quiet bit.
    void clear_forces();
    // Copies the working block into the geom (marks it dirty or turns its shape when needed).
    void commit();

    // The block that holds the body's live state: working while it is current, else the geom's.
    const xform_block_t* live() const { return (flags & phys_working) || !current ? &working : current; }
    xform_block_t* live() { return (flags & phys_working) || !current ? &working : current; }

    // Gives the shared pool of force records back to the host (module unload).
    static void release_pool();

private:
    vec3 frame_turn(const cd_geo_t* frame, const vec3& v) const;
    vec3 frame_point(const cd_geo_t* frame, const vec3& p) const;
};
