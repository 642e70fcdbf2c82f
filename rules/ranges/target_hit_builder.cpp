/*
 * Builds the record of one touch on a model, refreshing the model's collision information before
 * the record is worked out.
 */
#include "rules/ranges/target_hit_builder.h"

#include "module/base/host_table.h"

namespace {

constexpr f32 full_turn = 360.0f;   // degrees

void update_collision_info(c_item_t* model)
{
    psm_t* info = model ? host->psm_get_info(model) : nullptr;
    if (info) host->psm_update_coll_info(info);
}

}  // namespace

void build_target_hit(c_item_t* model, projectile_t* projectile, const part_hit_t* contact, const vec3* a,
                      const vec3* b, const vec3* point, target_hit_t* out)
{
    out->point = *point;
    out->contact = *contact;
    update_collision_info(model);
    // The archery target passes the segment's end as a and its start as b, which makes this
    // difference point along the flight.
    vec3 flight = *a - *b;
    (void)flight.normalize();
    quat_t surface;
    surface.set_cartes(contact->normal);
    quat_t along;
    along.set_cartes(flight);
    out->orientation = quat_t::get_delta(surface, along);
    const hit_projectile_t* shot = hit_projectile_of(projectile);
    const i32 stuck = shot ? shot->stuck_model() : -1;
    // Impact bit 0 is valid, so only a negative number means a bullet hole; spin is written for
    // holes alone.
    if (stuck >= 0) {
        out->stuck_bit = stuck;
    } else {
        out->stuck_bit = -1;
        out->spin = host->sys_rand() * full_turn;
    }
}

void refresh_target_hits(c_item_t* model)
{
    update_collision_info(model);
}
