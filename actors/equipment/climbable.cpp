#include "actors/equipment/climbable.h"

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
    (void)climb.take(this);   // without a marker the item is only a screen
    camera_bone = find_bone("cam_point");
    enter_bone = find_bone("enter");
}
