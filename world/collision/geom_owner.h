// The interface of an entity that owns a collision geom: the physics processor and the
// character mover call back into the owner through it. The geom reaches it through its owner
// item and the owner function (cd_geo_t::owner_item, cd_geo_t::owner_fn).
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

struct cd_hit_t;
class cd_geo_t;

constexpr u32 geom_owner_wants_step = 1u << 0;     // on_step runs once per physics step
constexpr u32 geom_owner_wants_forces = 1u << 1;   // apply_forces runs in every derivative

// accept_contact kinds.
constexpr u32 geom_contact_impact = 0;      // first impact of a mover pass
constexpr u32 geom_contact_slide = 1;       // before each slide along a clip plane or crease
constexpr u32 geom_contact_exhausted = 2;   // no clip plane is left
constexpr u32 geom_contact_stair = 3;       // a stair step succeeded

class geom_owner_t {
public:
    u32 owner_flags = 0;   // geom_owner_wants_step, geom_owner_wants_forces

    // Told of a hit of a committed character move: side 1 for the moving geom's owner, 0 for
    // the owner of the geom that was struck.
    virtual void on_contact(const cd_hit_t* hit, u32 side) = 0;
    // Asked with the final displacement and turn before a character move is committed; true
    // vetoes the move.
    virtual bool test(vec3* move, quat_t* turn) = 0;
    // Once per physics step before integration (with geom_owner_wants_step); dt in seconds.
    virtual void on_step(float dt) = 0;
    // In each derivative evaluation of the integrator (with geom_owner_wants_forces), with the
    // state under evaluation installed in the geom's transform block; adds forces to the body.
    virtual void apply_forces() = 0;
    // Told of an impact, a slide, exhausted clip planes or a stair step, with copies of the
    // body's velocity and angular rate; true makes the body take the values written back.
    // impact is the sweep's nearest hit, or null.
    virtual bool accept_contact(u32 kind, vec3* velocity, vec3* angular, const cd_hit_t* impact) = 0;

protected:
    geom_owner_t() = default;
    ~geom_owner_t() = default;
};

// The owner interface of a geom for one scope: the owner item is made resident and locked
// while the scope lasts. owner is null when the geom has no owner item or function, or when
// the item does not load.
class geom_owner_lock_t {
public:
    geom_owner_t* owner = nullptr;   // borrowed from the owner entity
    struct c_item_t* item = nullptr; // locked while the scope lasts

    explicit geom_owner_lock_t(const cd_geo_t* geom);
    ~geom_owner_lock_t();
    geom_owner_lock_t(const geom_owner_lock_t&) = delete;
    geom_owner_lock_t& operator=(const geom_owner_lock_t&) = delete;
};
