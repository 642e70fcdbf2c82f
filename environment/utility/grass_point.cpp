/*
 * Chains the radius ahead of object_e's values and puts the entity's item to sleep once the base
 * has passed init stage 0; other stages only forward.
 */
#include "environment/utility/grass_point.h"

#include "tolv/entity_proc.h"

const evalue_def_t grass_point_t::defs[] = {
    {"radius", nullptr, ev_float, 0, sizeof(f32), ev_field<&grass_point_t::radius>, nullptr, nullptr, object_e::defs},
};

const entity_stages_t grass_point_t::init_stages = {3, {-10, 0, 10}};

grass_point_t::grass_point_t() = default;

i32 grass_point_t::init(i32 stage)
{
    const i32 r = object_e::init(stage);
    if (r != 0 || stage != 0) return r;
    if (proc && item) (void)proc->entity_sleep(item);
    return 0;
}
