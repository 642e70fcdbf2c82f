#include "world/entities/world_classes.h"

#include "world/entities/box_helper.h"
#include "world/entities/decal_placer.h"
#include "world/entities/decals_wrap_e.h"
#include "world/entities/particle_wrapper.h"
#include "world/entities/plain_sound.h"
#include "world/world.h"

namespace {

constexpr char plain_sound_name[] = "sounds.plain_sound";
constexpr char decal_placer_name[] = "decals.wrap.placer";
constexpr char decals_wrap_name[] = "decals.wrap";
constexpr char decals_plain_name[] = "decals.plain";
constexpr char box_helper_name[] = "helpers.box_helper";
constexpr char particle_wrapper_name[] = "particles.particle_wrapper";

const entity_reg_t entity_class_regs[] = {
    world_class<plain_sound_t, plain_sound_name, true>(),
    world_class<decal_placer_t, decal_placer_name, false>(),
    world_class<decals_wrap_e, decals_wrap_name, false>(),
    world_class<decals_plain_e, decals_plain_name, false>(),
    world_class<box_helper_t, box_helper_name, false>(),
    world_class<particle_wrapper_t, particle_wrapper_name, false>(),
};

}  // namespace

i32 world_class_count()
{
    return world_map_class_count() + static_cast<i32>(sizeof entity_class_regs / sizeof entity_class_regs[0]);
}

bool world_classes_register()
{
    bool all = world_map_classes_register();
    for (const entity_reg_t& record : entity_class_regs) all = entity_register(&record) && all;
    return all;
}

void world_classes_unregister()
{
    for (const entity_reg_t& record : entity_class_regs) (void)entity_unregister(&record);
    world_map_classes_unregister();
}
