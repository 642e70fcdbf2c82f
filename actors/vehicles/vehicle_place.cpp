#include "actors/vehicles/vehicle_place.h"

#include <cmath>

#include "module/base/host_table.h"
#include "tolv/entity.h"
#include "world/world.h"

namespace {

constexpr u32 ground_parent_type = 256;   // placed, collidable entities
constexpr u32 ground_user_type = 64;      // the user type such an owner must have alone

// Whether the column over the footprint of geom turned by q (the box its turned shape takes up
// along x and z, the horse's head included) from vehicle_room_floor to vehicle_room_floor +
// vehicle_room_height above the spot is free of the things the drop sweep lands on. A column
// that cannot be built counts as taken.
bool room_above(physproc* proc, cd_geo_t* geom, const vec3& spot, const quat_t& q)
{
    const quat_t own = geom->xf.orientation;
    geom->set_transform(&q);
    const cd_bvnode_t* bounds = geom->get_bbox();
    const vec3 lo(bounds->min[0], 0.0f, bounds->min[2]), hi(bounds->max[0], 0.0f, bounds->max[2]);
    geom->set_transform(&own);
    const vec3 size(hi.x - lo.x, vehicle_room_height, hi.z - lo.z);
    cd_geo_box_t* column = cd_geo_box_t::build(&size, nullptr, -1, -1);
    if (!column) return false;
    phys_motion_t at;
    at.position = spot + (lo + hi) * 0.5f + vec3(0.0f, vehicle_room_floor + vehicle_room_height * 0.5f, 0.0f);
    const cd_filter_t filter{&cd_filter_by_mode, vehicle_drop_filter_mode};
    const bool free = phys_test_overlap(proc, &at, column, &filter);
    (void)column->release(1);
    return free;
}

// The shapes that take a spot from a vehicle: those of every entity in the world (the other
// vehicle, the hunter, an animal, a placed blind or container) but the vehicle's own and the
// water's, which the walkers' probe lets through too. Shapes without an owner (the ground and
// the plants) are the sweep's and the column's to judge. The argument is the vehicle's entity.
u32 spot_taker(uintptr_t self, const cd_geo_t* moving, const cd_geo_t* candidate)
{
    if (!candidate || !candidate->owner_entity) return cd_skip;
    if (candidate->owner_entity == reinterpret_cast<const void*>(self)) return cd_skip;
    return cd_filter_probe(0, moving, candidate);
}

// The room a vehicle keeps from other entities' shapes: a box round its whole shape as it stands
// unturned (the horse's head included), grown by vehicle_clearance to either side and ahead and
// behind, so that the room reaches as far at the corners as at the sides. centre gets the box's
// centre in the vehicle's own frame. The geom is left as it was turned; the box is the caller's
// (release(1)); null when it cannot be built.
cd_geo_box_t* clearance_box(cd_geo_t* geom, vec3* centre)
{
    const quat_t own = geom->xf.orientation;
    const quat_t unturned;
    geom->set_transform(&unturned);
    const cd_bvnode_t* bounds = geom->get_bbox();
    const vec3 lo(bounds->min[0], bounds->min[1], bounds->min[2]), hi(bounds->max[0], bounds->max[1], bounds->max[2]);
    geom->set_transform(&own);
    *centre = (lo + hi) * 0.5f;
    const vec3 size = hi - lo + vec3(2.0f * vehicle_clearance, 0.0f, 2.0f * vehicle_clearance);
    return cd_geo_box_t::build(&size, nullptr, -1, -1);
}

// Whether the vehicle's clearance box (clearance_box, centred at centre in the vehicle's frame),
// turned by q with the vehicle standing at position, meets no entity's shape: a vehicle set down
// against the other one or the hunter could neither drive off nor let him walk away, and one set
// down beside the other within his reach of both, or corner to corner with it, could not be
// mounted from that side. self is the vehicle's entity.
bool clear_of_entities(physproc* proc, cd_geo_box_t* room, const vec3& centre, const void* self, const vec3& position,
                       const quat_t& q)
{
    const cd_filter_t filter{&spot_taker, reinterpret_cast<uintptr_t>(self)};
    phys_motion_t at;
    at.position = position + q.rotate(centre);
    at.orientation = q;
    return phys_test_overlap(proc, &at, room, &filter);
}

}  // namespace

bool vehicle_ground_accepts(const cd_hit_t* hit)
{
    if (!hit) return false;
    if (!(phys_hit_ground_normal(hit).y > vehicle_drop_min_normal_y)) return false;
    const auto* owner = hit->geom ? static_cast<const entity_base_t*>(hit->geom->owner_entity) : nullptr;
    // The map's terrain has no owner entity: it carries a vehicle.
    if (!owner) return true;
    return owner->parent_type(ground_parent_type) && owner->match_type_user(ground_user_type, match_only);
}

bool vehicle_find_spot(physproc* proc, cd_geo_t* geom, const vec3* hunter, f32 yaw, vehicle_spot_t* out)
{
    if (!proc || !geom || !hunter || !out) return false;
    vec3 centre;
    cd_geo_box_t* room = clearance_box(geom, &centre);
    if (!room) return false;
    const cd_filter_t filter{&cd_filter_by_mode, vehicle_drop_filter_mode};
    bool found = false;
    for (i32 i = 0; i < vehicle_drop_tries && !found; ++i) {
        f32 turn = std::fmod(yaw + vehicle_drop_step * static_cast<f32>(i), 360.0f);
        if (turn < 0.0f) turn += 360.0f;
        quat_t q;
        q.set(vec3(0.0f, 1.0f, 0.0f), turn);
        const vec3 at = *hunter + q.rotate(vec3(0.0f, 0.0f, vehicle_drop_distance));
        phys_motion_t from, to, reached;
        from.position = vec3(at.x, hunter->y + vehicle_drop_rise, at.z);
        from.orientation = q;
        to.position = vec3(at.x, from.position.y - vehicle_drop_depth, at.z);
        to.orientation = q;
        const cd_hit_t* hit = phys_move_geom(proc, &from, &to, geom, vehicle_drop_advance, 0.0f, &filter, &reached);
        if (!vehicle_ground_accepts(hit)) continue;
        const vec3 ground = hit->point;   // the hit record is the processor's, reused by the next query
        if (!room_above(proc, geom, ground, q)) continue;
        const vec3 stands = ground + vec3(0.0f, vehicle_drop_lift, 0.0f);
        if (!clear_of_entities(proc, room, centre, geom->owner_entity, stands, q)) continue;
        out->position = stands;
        out->yaw = turn;
        found = true;
    }
    (void)room->release(1);
    return found;
}

bool vehicle_place(entity_t* vehicle, const char* class_name, physproc* proc, cd_geo_t* geom, const vec3* hunter,
                   vehicle_spot_t* out)
{
    const f32 yaw = host->sys_rand() * 360.0f;
    if (!vehicle_find_spot(proc, geom, hunter, yaw, out)) {
        if (vehicle) vehicle->error("cannot drop %s", class_name);
        return false;
    }
    quat_t q;
    q.set(vec3(0.0f, 1.0f, 0.0f), out->yaw);
    geom->set_position(&out->position);
    geom->set_orientation(&q);
    // The recorded orientation does not turn the shape: its faces are turned with it, or the
    // set-down vehicle would collide as if it faced along -z whatever way it is drawn.
    geom->set_transform(&q);
    return true;
}
