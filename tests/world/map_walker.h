// Shared by the walking tests: the ground of map_rolling_source between samples, and a walker
// that moves along a fixed pace under gravity and stops falling where it meets the ground.
#pragma once

#include <cmath>

#include "world/geom_owner.h"
#include "world/phys_body.h"

// Height of the rolling field at (x, z), samples 1 m apart (exact at the samples).
inline float map_rolling_height(float x, float z)
{
    return 2.0f * std::sin(0.15f * x) + 1.5f * std::cos(0.11f * z) + 5.0f;
}

class map_walker_t : public geom_owner_t {
public:
    phys_body_t* body = nullptr;
    vec3 pace;
    int contacts = 0;

    void on_contact(const cd_hit_t*, u32 side) override { contacts += side == 1; }
    bool test(vec3*, quat_t*) override { return false; }
    void on_step(float) override
    {
        const vec3 gravity(0.0f, -50.0f * body->mass, 0.0f);
        body->add_force(&gravity, nullptr);
        body->move_delta = pace;
    }
    void apply_forces() override {}
    bool accept_contact(u32, vec3* velocity, vec3*, const cd_hit_t*) override
    {
        if (velocity->y < 0.0f) velocity->y = 0.0f;
        return true;
    }
};

inline geom_owner_t* map_walker_of(void* data) { return static_cast<map_walker_t*>(data); }
