// Shared by the walking tests: a walker that moves its body along a fixed pace under gravity,
// stops falling where it meets the ground and may veto its moves.
#pragma once

#include "tests/world/physics/phys_test_scene.h"
#include "world/collision/geom_owner.h"
#include "world/physics/phys_body.h"

class walker_t : public geom_owner_t {
public:
    phys_body_t* body = nullptr;
    vec3 pace;                // move per step
    float gravity = 490.0f;   // world units per s^2: 9.81 m/s^2 at 50 units a metre
    bool veto = false;
    int contacts = 0;         // on_contact calls as the moving side
    int tests = 0;            // test calls
    owner_item_t item{this};  // the cache item standing for this owner

    void on_contact(const cd_hit_t*, u32 side) override { contacts += side == 1; }
    bool test(vec3*, quat_t*) override
    {
        ++tests;
        return veto;
    }
    void on_step(float) override
    {
        const vec3 down(0.0f, -gravity * body->mass, 0.0f);
        body->add_force(&down, nullptr);
        body->move_delta = pace;
    }
    void apply_forces() override {}
    bool accept_contact(u32, vec3* velocity, vec3*, const cd_hit_t*) override
    {
        if (velocity->y < 0.0f) velocity->y = 0.0f;
        return true;
    }

    // Makes this walker the owner of g.
    void own(cd_geo_t* g);
    // Drives b, a box of the given size and mass not yet holding its geom, at step_pace per
    // step under gravity.
    void drive(phys_body_t* b, const vec3& size, float mass, const vec3& step_pace)
    {
        (void)b->set_box_mass(&size, mass);
        body = b;
        owner_flags = geom_owner_wants_step;
        pace = step_pace;
    }
};

inline geom_owner_t* walker_of(void* data)
{
    return static_cast<walker_t*>(data);
}

inline void walker_t::own(cd_geo_t* g)
{
    g->owner_item = &item.item;
    g->owner_fn = &walker_of;
}
