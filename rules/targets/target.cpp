/*
 * Ties a range target into its level and keeps the array of its collision shapes. Setup runs in
 * stages: -10 joins the shootables manager and the test range, 10 looks up the bullet hole bit,
 * and object_e goes first each time. Both reach the level through bridge(), which is null while
 * the target has no process. Teardown stage 0 leaves the manager again.
 */
#include "rules/targets/target.h"

#include "environment/environment.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "rules/ranges/test_range.h"
#include "tolv/c_item.h"
#include "tolv/entity_base.h"
#include "world/world.h"

const entity_stages_t target_t::init_stages = {2, {-10, 10}};
const entity_stages_t target_t::destroy_stages = {1, {0}};

// The shape list is made by the first shape: an entity class costs only its own block when it
// is made (the class registry makes and drops one of each).
target_t::target_t()
{
    eflags |= target_eflag;
}

target_t::~target_t()
{
    // Frees the array alone; target_remove_shapes is what drops the references of the shapes in
    // it.
    host->mem_sys_free(shapes);
}

game_bridge_t* target_t::bridge() const
{
    return proc ? game_world_bridge(proc) : nullptr;
}

projectile_target_t* target_t::target_of(void* entity_data)
{
    // The pointer must have been made from an entity_base_t*, because a cast from void restores
    // the address without adjusting it for another base.
    auto* entity = static_cast<entity_base_t*>(entity_data);
    auto* target = entity ? dynamic_cast<target_t*>(entity) : nullptr;
    return target ? static_cast<projectile_target_t*>(target) : nullptr;
}

i32 target_t::init(i32 stage)
{
    if (const i32 result = object_e::init(stage)) return result;
    game_bridge_t* b = bridge();
    if (stage == -10) {
        shootable_registry_t* registry = shootable_registry_of(b ? b->get(slot_shootables_manager) : nullptr);
        // The node test keeps a repeated stage from joining twice.
        if (registry && item && !shootable) shootable = registry->add(item, &target_t::target_of);
        if (test_range_t* range = test_range_of(b)) range->register_target(item);
    } else if (stage == 10) {
        if (bits_server_t* bits = bits_server_of(b)) bullet_hole_bit = bits->find_bit(target_bullet_hole_name);
    }
    return 0;
}

void target_t::destroy(i32 stage)
{
    if (stage == 0 && shootable) {
        game_bridge_t* b = bridge();
        if (shootable_registry_t* registry = shootable_registry_of(b ? b->get(slot_shootables_manager) : nullptr))
            registry->remove(shootable);
        shootable = nullptr;
    }
    object_e::destroy(stage);
}

bool target_t::append_shape(cd_geo_t* shape)
{
    if (shape_count == shape_capacity) {
        const u32 grown = shape_capacity ? shape_capacity * 2 : initial_shape_capacity;
        // The result stays in a local until checked, so a failed growth leaves the old array and
        // count usable.
        auto* block = static_cast<cd_geo_t**>(host->mem_sys_realloc(shapes, grown * sizeof(cd_geo_t*)));
        if (!block) {
            host->error("[target_t] no memory for %u collision shapes", grown);
            return false;
        }
        shapes = block;
        shape_capacity = grown;
    }
    shapes[shape_count++] = shape;
    return true;
}
