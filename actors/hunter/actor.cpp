#include "actors/hunter/actor.h"

actor_t::actor_t() = default;

void actor_t::on_contact(const cd_hit_t*, u32) {}

bool actor_t::test(vec3*, quat_t*)
{
    return false;
}

void actor_t::on_step(float) {}

void actor_t::apply_forces() {}

bool actor_t::accept_contact(u32, vec3*, vec3*, const cd_hit_t*)
{
    return true;
}
