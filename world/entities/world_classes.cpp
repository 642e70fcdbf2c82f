/*
 * Registers the classes that levels can place in one fixed order and takes them back in reverse.
 * The order is held by record_at, which merges the table here with the records of
 * world_map_class_reg; both walks go through it, from 0 up or from the count down.
 */
#include "world/entities/world_classes.h"

#include "world/entities/box_helper.h"
#include "world/entities/decal_placer.h"
#include "world/entities/decals_wrap_e.h"
#include "world/entities/particle_wrapper.h"
#include "world/entities/plain_sound.h"
#include "world/world.h"

namespace {

// Named arrays, because a string literal cannot be a template argument.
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
constexpr i32 engine_class_count = sizeof entity_class_regs / sizeof entity_class_regs[0];
constexpr i32 map_class_world = 0;   // world_map_class_reg: "world.map", then "world.sky"
constexpr i32 map_class_sky = 1;

// The record registered n-th: "world.map" first, the four sound and decal classes, "world.sky"
// sixth, then the box helper and the particle wrapper.
const entity_reg_t* record_at(i32 n)
{
    if (n == 0) return world_map_class_reg(map_class_world);
    // Table entries 0 to 3 take numbers 1 to 4; past "world.sky" the offset becomes 2, so 6 and 7
    // give entries 4 and 5. Reordering the table changes the registration order.
    if (n >= 1 && n <= 4) return &entity_class_regs[n - 1];
    if (n == 5) return world_map_class_reg(map_class_sky);
    if (n >= 6 && n < 2 + engine_class_count) return &entity_class_regs[n - 2];
    return nullptr;
}

}  // namespace

i32 world_class_count()
{
    // Were this ever more than record_at knows, the extra numbers would give null and both walks
    // would skip them.
    return world_map_class_count() + engine_class_count;
}

bool world_classes_register()
{
    // entity_register stands left of the && so that it still runs after an earlier refusal.
    bool all = true;
    for (i32 n = 0; n < world_class_count(); ++n)
        if (const entity_reg_t* record = record_at(n)) all = entity_register(record) && all;
    return all;
}

void world_classes_unregister()
{
    // The test comes before the decrement, so the body sees count - 1 down to 0.
    for (i32 n = world_class_count(); n-- > 0;)
        if (const entity_reg_t* record = record_at(n)) (void)entity_unregister(record);
}
