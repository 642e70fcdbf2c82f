/*
 * Joins a climbing marker and two model bones to a placeable: load fills them in, and destroy
 * releases the marker before the base's own stage runs.
 */
#include "actors/equipment/climbable.h"

namespace {

// Answers null for an entity of another class.
utility_owner_t* owner_of(entity_base_t* entity)
{
    return entity ? dynamic_cast<climbable_t*>(entity) : nullptr;
}

}  // namespace

climbable_t::climbable_t() = default;

void climbable_t::destroy(i32 stage)
{
    if (stage == 0) climb.release();
    placeable_t::destroy(stage);
}

void climbable_t::load(const def_obj_t* def)
{
    placeable_t::load(def);
    if (!def) return;
    (void)climb.take(this, &owner_of);   // without a marker the item is only a screen
    camera_bone = find_bone("cam_point");
    enter_bone = find_bone("enter");
}
