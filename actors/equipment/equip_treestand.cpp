/*
 * Hangs the stand at the plant server's stand point and derives the climb from the model's camera
 * bone and a trace to the ground. The order in place matters: position and orientation come before
 * build_placement, and the bone is read after it. The foot found there is the point from which
 * can_pick_up measures the hunter's distance.
 */
#include "actors/equipment/equip_treestand.h"

#include "actors/equipment/equip_links.h"
#include "actors/hunter/hunter.h"
#include "actors/hunter/slot_lock.h"
#include "environment/environment.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/host_api.h"
#include "world/world.h"

equip_treestand_t::equip_treestand_t()
{
    pick_mode = placeable_pick_in_handler;
}

bool equip_treestand_t::place()
{
    const hunter_t* h = equip_hunter(this);
    if (!h) return refuse(placeable_no_tree);
    vec3 tree, stand;
    {
        slot_lock_t<plant_server_t> plants(this, slot_plant_server);
        if (!plants.entity || !plants.entity->find_stand_point(&h->position, &h->angles, &tree, &stand))
            return refuse(placeable_no_tree);
    }
    position = stand;
    // Half a turn from the hunter's heading: 30 degrees gives 210.
    orientation.set(vec3(0.0f, 1.0f, 0.0f), h->angles.y + 180.0f);
    build_placement();
    mat4 camera;
    bone_placement(camera_bone, &camera);
    const vec3 climb_to(camera.m[3][0], camera.m[3][1], camera.m[3][2]);
    // The bone's turn without the placement's scale: the stand's orientation times the bone's.
    mat4 bone = mat4::identity();
    psm_t* psm = model ? host->psm_get_info(model) : nullptr;
    // A failed read may leave the matrix unusable, so it is reset; the camera then takes the
    // stand's own orientation.
    if (psm && camera_bone >= 0 && host->psm_bone_get_matrix(psm, camera_bone, &bone) < 0) bone = mat4::identity();
    placement_t bone_turn;
    placement_from_matrix(&bone, &bone_turn);
    vec3 camera_angles;
    (orientation * bone_turn.rotation).get_ypr(&camera_angles);
    // Without a world or a hit below, the foot stays at the climbing point itself.
    foot = climb_to;
    if (game_world_t* world = game_world_of(proc)) {
        // Straight down from the bone, but measured from the tree: with tree.y at 100 the trace
        // ends at -150.
        const vec3 below(climb_to.x, tree.y - treestand_foot_reach, climb_to.z);
        const cd_filter_t filter{&cd_filter_by_mode, treestand_foot_filter};
        if (const cd_hit_t* hit = phys_trace(world->physics(), &climb_to, &below, &filter, nullptr, 0, 0)) foot = hit->point;
    }
    climb.set(climb_to, camera_angles, foot, h->angles);
    add_map_marker();
    return true;
}

bool equip_treestand_t::can_pick_up()
{
    const hunter_t* h = equip_hunter(this);
    if (!h || occupied) return false;   // never from under the hunter standing on it
    const f32 dx = h->position.x - foot.x, dz = h->position.z - foot.z;
    // Height is ignored, and the limit itself is out of reach: dx 150 and dz 200 give exactly
    // 62500 and are refused.
    if (!(dx * dx + dz * dz < treestand_pick_reach_sq)) return false;
    // A refused pick-up must leave the stand usable, so the marker and the climb go only after the
    // last test.
    remove_map_marker();
    climb.withdraw();
    return true;
}
