/*
 * Couples an entity's geom to a rigid body and stands it on the ground. make_body only creates the
 * body; the caller stores it in body, and attach_body then binds it to the geom, so both must
 * exist by then.
 */
#include "actors/hunter/actor.h"

#include "module/base/game_world.h"
#include "module/base/host_table.h"

actor_t::actor_t() = default;

void actor_t::destroy(i32 stage)
{
    if (stage == 0 && body) {
        // Detached first, so that the geom, which the base class releases later, never refers to a
        // freed body.
        body->detach_geom();
        host_delete(body);
        body = nullptr;
    }
    placed_entity_t::destroy(stage);
}

void actor_t::attach_body()
{
    placed_entity_t::attach_body();
    if (!geom || !body) return;
    body->attach_geom(geom);
    body->slope_limit = actor_slope_limit;
}

void actor_t::place_on_ground(const vec3& point)
{
    if (!geom) {
        position = point;
        return;
    }
    const cd_bvnode_t* bounds = geom->get_bbox();
    const f32 h = bounds->max[1] - bounds->min[1];
    phys_motion_t from, to, reached;
    from.position = vec3(point.x, point.y + h, point.z);
    to.position = vec3(point.x, point.y - actor_ground_depth, point.z);
    const cd_filter_t filter{&cd_filter_by_mode, 0};
    game_world_t* world = game_world_of(proc);
    physproc* phys = world ? world->physics() : nullptr;
    // With h = 72 the sweep advances 64.8 per test, less than the geom's height, so successive
    // positions overlap.
    const cd_hit_t* hit = phys ? phys_move_geom(phys, &from, &to, geom, actor_ground_advance * h, 0.0f, &filter, &reached)
                               : nullptr;
    position = hit ? reached.position : point;
    geom->set_position(&position);
}

phys_body_t* actor_t::make_body(const vec3& size, f32 mass)
{
    phys_body_t* made = host_new<phys_body_t>();
    if (!made) {
        error("cannot allocate its body (%u bytes)", static_cast<u32>(sizeof(phys_body_t)));
        return nullptr;
    }
    (void)made->set_box_mass(&size, mass);
    return made;
}
