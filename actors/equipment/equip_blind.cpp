#include "actors/equipment/equip_blind.h"

#include "actors/equipment/equip_links.h"
#include "actors/hunter/hunter.h"
#include "tolv/def_obj.h"
#include "world/world.h"

equip_blind_t::equip_blind_t() = default;

void equip_blind_t::load(const def_obj_t* def)
{
    climbable_t::load(def);
    if (def) align2sfc = def->get_bool("align2sfc", true);
}

// With align2sfc the blind stands square to the ground: its up axis is the normal and its
// forward axis the hunter's heading laid onto the ground, so it faces the way he looked.
bool equip_blind_t::place()
{
    const hunter_t* h = equip_hunter(this);
    cd_hit_t ground;
    if (!find_ground_ahead(h, &ground)) return false;
    const vec3 n = ground.normal;
    if (!(n.y >= blind_min_normal_y)) return refuse(placeable_too_steep);
    position = ground.point;
    if (align2sfc) {
        const vec3 d = -ypr_2_cartes(vec3(0.0f, h->angles.y, 0.0f));
        vec3 x = n.cross(d);
        (void)x.normalize();
        vec3 z = x.cross(n);
        (void)z.normalize();
        axial_t frame;
        if (!frame.set(x, n, z)) return refuse(placeable_too_steep);
        placement_t turned;
        placement_from_matrix(&frame.m, &turned);
        orientation = turned.rotation;
    } else {
        orientation.set(vec3(0.0f, 1.0f, 0.0f), h->angles.y);
    }
    build_placement();
    mat4 camera, entry;
    bone_placement(camera_bone, &camera);
    bone_placement(enter_bone, &entry);
    vec3 angles;
    orientation.get_ypr(&angles);
    climb.set(vec3(camera.m[3][0], camera.m[3][1], camera.m[3][2]), angles, vec3(entry.m[3][0], entry.m[3][1], entry.m[3][2]),
              angles);
    add_map_marker();
    return true;
}

bool equip_blind_t::can_pick_up()
{
    if (!hunter_may_reach(equip_hunter(this))) return false;
    remove_map_marker();
    climb.withdraw();
    return true;
}
