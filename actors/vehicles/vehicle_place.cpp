#include "actors/vehicles/vehicle_place.h"

#include <cmath>

#include "module/base/host_table.h"
#include "tolv/entity.h"
#include "world/world.h"

namespace {

constexpr u32 ground_parent_type = 256;   // placed, collidable entities
constexpr u32 ground_user_type = 64;      // the user type such an owner must have alone

// The face normal of the primitive a sweep struck, facing up; the sweep's own normal when the
// shape gives no plane (a sweep without normal search reports the reverse of its direction).
vec3 struck_normal(const cd_hit_t* hit)
{
    if (hit->geom && hit->feature2 != cd_no_feature) {
        cd_prim_t rec;
        rec.feature = hit->feature2;
        rec.parts = cd_part_plane;
        if (hit->geom->get_primitive(&rec, true) && (rec.parts & cd_part_plane)) {
            const vec3 n(rec.plane.x, rec.plane.y, rec.plane.z);
            return n.y < 0.0f ? -n : n;
        }
    }
    return hit->normal;
}

// Whether the column over the footprint of geom (its local bounds along x and z, turned by q)
// from vehicle_room_floor to vehicle_room_floor + vehicle_room_height above the spot is free of
// the things the drop sweep lands on. A column that cannot be built counts as taken.
bool room_above(physproc* proc, cd_geo_t* geom, const vec3& spot, const quat_t& q)
{
    const cd_bvnode_t* bounds = geom->get_bbox();
    const vec3 size(bounds->max[0] - bounds->min[0], vehicle_room_height, bounds->max[2] - bounds->min[2]);
    cd_geo_box_t* column = cd_geo_box_t::build(&size, nullptr, -1, -1);
    if (!column) return false;
    phys_motion_t at;
    at.position = spot + vec3(0.0f, vehicle_room_floor + vehicle_room_height * 0.5f, 0.0f);
    at.orientation = q;
    const cd_filter_t filter{&cd_filter_by_mode, vehicle_drop_filter_mode};
    const bool free = phys_test_overlap(proc, &at, column, &filter);
    (void)column->release(1);
    return free;
}

}  // namespace

bool vehicle_ground_accepts(const cd_hit_t* hit)
{
    if (!hit) return false;
    if (!(struck_normal(hit).y > vehicle_drop_min_normal_y)) return false;
    const auto* owner = hit->geom ? static_cast<const entity_base_t*>(hit->geom->owner_entity) : nullptr;
    // The map's terrain has no owner entity: it carries a vehicle.
    if (!owner) return true;
    return owner->parent_type(ground_parent_type) && owner->match_type_user(ground_user_type, match_only);
}

bool vehicle_find_spot(physproc* proc, cd_geo_t* geom, const vec3* hunter, f32 yaw, vehicle_spot_t* out)
{
    if (!proc || !geom || !hunter || !out) return false;
    const cd_filter_t filter{&cd_filter_by_mode, vehicle_drop_filter_mode};
    for (i32 i = 0; i < vehicle_drop_tries; ++i) {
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
        out->position = ground + vec3(0.0f, vehicle_drop_lift, 0.0f);
        out->yaw = turn;
        return true;
    }
    return false;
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
