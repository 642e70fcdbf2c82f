// The animal body on the ground: putting it down under its position (one probe far off, two along
// the body in near view, noting the level's water on the way), the carcass box it lies in after
// death, and the spoor and blood marks it leaves.
#include <cmath>

#include "ai/body/animal.h"
#include "environment/environment.h"
#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/c_item.h"
#include "world/world.h"

namespace {

constexpr u32 ground_mode = 8;                 // trace filter of the ground probes and marks
constexpr u32 carcass_mode = 9;                // overlap filter the carcass box must pass
constexpr i32 drop_tries = 5;
constexpr f32 drop_widen = 1000.0f;            // world units a missed probe widens by, up and down
constexpr f32 drop_reach_far = 200.0f;         // below the position, away from near view
constexpr f32 drop_reach_near = 400.0f;        // below each probe point, in near view
constexpr f32 mark_heights[] = {250.0f, 500.0f, 1000.0f, 2000.0f, 4000.0f};   // tries of a mark
constexpr f32 spoor_spread = 0.2f;             // of the spoor distance, either way
constexpr f32 blood_spread = 40.0f;            // world units either way
constexpr u32 water_user_type = 64;            // the level's water marks its geoms' owner so
constexpr f32 ground_min_normal_y = 0.7f;      // the steepest ground a body stands along: the
                                               //   navigation closes steeper cells to animals
constexpr f32 ground_max_rise = 0.71414284f;   // sine of that slope: the steepest line between
                                               //   the two probes a body follows

// Ground under a mark: matters that take a print (1 to 6, 8, 12 and 16).
bool takes_spoor(i32 matter)
{
    switch (matter) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 8: case 12: case 16: return true;
    default: return false;
    }
}

physproc* physics_of(entity_proc_t* proc)
{
    game_world_t* world = game_world_of(proc);
    return world ? world->physics() : nullptr;
}

// A vertical probe at a point: from reach below it, widened up and down until something is hit
// or the tries are used up. The hit is copied out, since the next trace reuses the record.
bool probe_ground(physproc* physics, const vec3& at, f32 reach, cd_hit_t* out)
{
    if (!physics) return false;
    const cd_filter_t filter{&cd_filter_by_mode, ground_mode};
    for (i32 i = 0; i < drop_tries; ++i) {
        const f32 widen = drop_widen * static_cast<f32>(i);
        const vec3 from(at.x, at.y + widen, at.z);
        const vec3 to(at.x, at.y - reach - widen, at.z);
        if (const cd_hit_t* hit = phys_trace(physics, &from, &to, &filter, nullptr, 0, 0)) {
            *out = *hit;
            return true;
        }
    }
    return false;
}

// A mark's ground: straight down through a point offset from the animal, the span growing
// from 250 to 4000 units above and below it.
bool mark_ground(physproc* physics, const vec3& at, cd_hit_t* out)
{
    if (!physics) return false;
    const cd_filter_t filter{&cd_filter_by_mode, ground_mode};
    for (f32 h : mark_heights) {
        const vec3 from(at.x, at.y + h, at.z);
        const vec3 to(at.x, at.y - h, at.z);
        if (const cd_hit_t* hit = phys_trace(physics, &from, &to, &filter, nullptr, 0, 0)) {
            *out = *hit;
            return true;
        }
    }
    return false;
}

// The ground of a mark drawn at random within spread units either way of the animal along x
// and z (two draws).
bool scattered_mark_ground(animal_t* a, f32 spread, cd_hit_t* out)
{
    const f32 dx = (2.0f * host->sys_rand() - 1.0f) * spread;
    const f32 dz = (2.0f * host->sys_rand() - 1.0f) * spread;
    return mark_ground(physics_of(a->proc), a->position + vec3(dx, 0.0f, dz), out);
}

// The level's water in the hit list of the last probe: the animal stands in it and keeps a
// reference to it. True when it is there.
bool note_water(animal_t* a)
{
    for (const cd_hit_node_t* n = phys_hit_list()->first(); n; n = n->next) {
        const cd_geo_t* g = n->hit.geom;
        auto* owner = g ? static_cast<entity_base_t*>(g->owner_entity) : nullptr;
        if (!owner || !owner->match_type_user(water_user_type, match_any)) continue;
        a->in_water = 1;
        if (a->water != owner->item) {
            item_ref_reset(&a->water);
            a->water = owner->item;
            if (a->water) host->ci_inc_refs(a->water);
        }
        // The level's water is a surface of its own (a second map), not an entity standing at
        // its surface: its height under the animal is where the probe met it.
        a->water_height = n->hit.point.y;
        return true;
    }
    return false;
}

// Whether two probes met ground a body can stand along: neither on a wall's face or a slope too
// steep to walk, nor the line between them steeper than that.
bool walkable_between(const cd_hit_t& front, const cd_hit_t& back)
{
    if (!(front.normal.y >= ground_min_normal_y) || !(back.normal.y >= ground_min_normal_y)) return false;
    vec3 along = front.point - back.point;
    return along.normalize() > 0.0f && std::fabs(along.y) <= ground_max_rise;
}

// Forward along the line from the back ground point to the front one, up from the two ground
// normals; a degenerate line or normal leaves the orientation as it is.
void turn_along_ground(animal_t* a, const cd_hit_t& front, const cd_hit_t& back)
{
    vec3 along = front.point - back.point;
    vec3 up = front.normal + back.normal;
    if (!(along.normalize() > 0.0f) || !(up.normalize() > 0.0f)) return;
    const vec3 z_axis = -along;   // models look along -z
    vec3 x_axis = up.cross(z_axis);
    if (!(x_axis.normalize() > 0.0f)) return;
    axial_t frame;
    if (!frame.set(x_axis, z_axis.cross(x_axis), z_axis)) return;
    placement_t p;
    placement_from_matrix(&frame.m, &p);
    a->orientation = p.rotation;
    a->orientation.normalize();
}

}  // namespace

// Far off one probe under the position sets the height; in near view the body follows the slope
// between a probe ahead and one behind it, or, with its head or its tail over the level's edge or
// against ground too steep to walk (a wall's face, the rim above it), stands level on the ground
// under it. Where the water's surface is within the lying height of the ground found, the body
// sinks to lie that deep in it.
bool animal_t::drop()
{
    physproc* physics = physics_of(proc);
    in_water = 0;
    item_ref_reset(&water);
    // Each probe is followed by its look for water, while its hits are the list's.
    const auto probe = [&](const vec3& at, f32 reach, cd_hit_t* hit) {
        if (!probe_ground(physics, at, reach, hit)) return false;
        (void)note_water(this);
        return true;
    };
    // One probe under the position sets the height and the surface.
    const auto stand_on_ground_under = [&](f32 reach) {
        cd_hit_t under;
        if (!probe(position, reach, &under)) {
            error("cannot drop animal !");
            return false;
        }
        position = under.point;
        ground_surface = cd_hit_matter(under);
        return true;
    };
    cd_hit_t front, back;
    if (view_state != animal_view_near) {
        if (!stand_on_ground_under(drop_reach_far)) return false;
    } else if (probe(position + forward * front_length, drop_reach_near, &front) &&
               probe(position - forward * back_length, drop_reach_near, &back) && walkable_between(front, back)) {
        ground_surface = cd_hit_matter(back);
        position = vec3::lerp(front.point, back.point, blend);
        turn_along_ground(this, front, back);
    } else if (!stand_on_ground_under(drop_reach_near)) {
        return false;
    } else {
        const vec3 level(forward.x, 0.0f, forward.z);
        if (level.length_sq() > 0.0f) orientation.set_cartes(level);
    }
    if (in_water && std::fabs(water_height - position.y) <= lying_height) position.y = water_height - lying_height;
    draw_position = position;
    draw_orientation = orientation;
    body_flags |= animal_body_pose_changed;
    return true;
}

// The box turns with the root bone as it lies now (relative to its rest) and with the body; its
// centre is the box offset carried along by the root bone as it stands now (a body fallen on its
// side is turned and moved by it), scaled and turned with the body: the point where the hunter
// uses the carcass.
void animal_t::set_carcass(bool on)
{
    physproc* physics = physics_of(proc);
    if (!on) {
        if (geom && (body_flags & animal_body_geom_inserted) && physics) (void)phys_geom_remove(physics, geom);
        body_flags &= static_cast<u8>(~animal_body_geom_inserted);
        return;
    }
    if (!geom) {
        geom = cd_geo_box_t::build(&box_size, nullptr, -1, -1);
        if (!geom) {
            error("[animal_t] no memory for the carcass box");
            return;
        }
        geom->owner_entity = static_cast<entity_base_t*>(this);
        body_flags |= animal_body_geom_owned;
    }
    quat_t turn = orientation;
    vec3 offset = box_offset;
    pba_inst_t* inst = instance();
    psm_t* psm = inst ? inst->psm() : nullptr;
    mat4 bone;
    if (has_root_bone && psm && host->psm_bone_get_matrix(psm, root_bone, &bone) >= 0) {
        placement_t now;
        placement_from_matrix(&bone, &now);
        turn = orientation * (now.rotation * root_rotation);
        turn.normalize();
        offset = mult_point(bone, box_offset);
    }
    const vec3 centre = position + orientation.rotate(vec3(offset.x * scale.x, offset.y * scale.y, offset.z * scale.z));
    carcass_centre = centre;
    geom->set_position(&centre);
    geom->set_orientation(&turn);
    geom->set_transform(&turn);   // the box's faces turn with it, not only its recorded orientation
    if (!physics) return;
    if (body_flags & animal_body_geom_inserted) {
        phys_geom_update(physics, geom);
        return;
    }
    const phys_motion_t at{centre, 0, turn};
    const cd_filter_t clear{&cd_filter_by_mode, carcass_mode};
    if (phys_test_overlap(physics, &at, geom, &clear) && phys_geom_insert(physics, geom))
        body_flags |= animal_body_geom_inserted;
}

void animal_t::lay_spoor()
{
    game_bridge_t* b = bridge();
    if (!b || b->menu_scene) return;
    bits_server_t* bits = bits_server();
    if (!bits || trail_type < 0) return;
    cd_hit_t hit;
    if (!scattered_mark_ground(this, spoor_distance * spoor_spread, &hit)) {
        error("cannot place animal spoor !");
        return;
    }
    if (!takes_spoor(cd_hit_matter(hit))) return;
    (void)bits->spawn_trail(trail_type, spoor_index++, spoor_side != 0, &hit.point, &hit.normal, &forward, scale.z);
    spoor_side ^= 1;
}

void animal_t::lay_blood(i32 index)
{
    if (hole_bit < 0) return;
    bits_server_t* bits = bits_server();
    cd_hit_t hit;
    if (!scattered_mark_ground(this, blood_spread, &hit)) {
        error("cannot place animal blood !");
        return;
    }
    const f32 r1 = host->sys_rand();
    const f32 r2 = host->sys_rand();
    const vec3 direction(r2 - 0.5f, 0.01f, r1 - 0.5f);
    if (bits) (void)bits->spawn_trail(blood_trail_type, static_cast<u32>(index), true, &hit.point, &hit.normal, &direction, 1.0f);
}
