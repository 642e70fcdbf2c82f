#include "actors/equipment/equip_bait.h"

#include "actors/equipment/equip_links.h"
#include "actors/hunter/hunter.h"
#include "tolv/def_obj.h"
#include "world/world.h"

equip_bait_t::equip_bait_t() = default;

void equip_bait_t::destroy(i32 stage)
{
    if (stage == 0) equip_withdraw_stimulus(this, &stimulus);
    placeable_t::destroy(stage);
}

void equip_bait_t::load(const def_obj_t* def)
{
    placeable_t::load(def);
    if (!def) return;
    (void)equip_load_stimulus(this, &stimulus, def);   // faulty entries are reported by the source
    align2sfc = def->get_bool("align2sfc", true);
}

// Along the ground the model's up axis turns onto the surface normal: a quarter turn about x
// carries up onto the forward axis, which set_cartes then turns onto the normal.
bool equip_bait_t::place()
{
    const hunter_t* h = equip_hunter(this);
    cd_hit_t ground;
    if (!find_ground_ahead(h, &ground)) return false;
    position = ground.point;
    if (align2sfc) {
        quat_t onto_normal, up_to_forward;
        onto_normal.set_cartes(ground.normal);
        up_to_forward.set(vec3(1.0f, 0.0f, 0.0f), -90.0f);
        orientation = onto_normal * up_to_forward;
    } else {
        orientation.set(vec3(0.0f, 1.0f, 0.0f), h->angles.y);
    }
    build_placement();
    add_map_marker();
    (void)equip_publish_stimulus(this, &stimulus, position);
    return true;
}

bool equip_bait_t::can_pick_up()
{
    if (!hunter_may_reach(equip_hunter(this))) return false;
    remove_map_marker();
    equip_withdraw_stimulus(this, &stimulus);
    return true;
}
