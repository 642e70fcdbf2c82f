// The actor base: a spatial entity that owns a collision geom and answers the physics processor
// through its owner interface. Hunter, vehicles and the camera starters derive from it; an
// operation a class does not override answers as the physics code expects of a passive owner.
#pragma once

#include "module/base/object_e.h"
#include "world/world.h"

class actor_t : public object_e, public geom_owner_t {
public:
    actor_t();

    void on_contact(const cd_hit_t* hit, u32 side) override;
    // No veto: the move is committed.
    bool test(vec3* move, quat_t* turn) override;
    void on_step(float dt) override;
    void apply_forces() override;
    // The body takes the velocities written back, which are unchanged.
    bool accept_contact(u32 kind, vec3* velocity, vec3* angular, const cd_hit_t* impact) override;
};
