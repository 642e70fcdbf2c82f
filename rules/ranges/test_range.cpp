/*
 * Keeps a counted list of the level's targets and turns their scored hits into calls on the level
 * controller. Init puts the range's item in the game bridge, where test_range_of finds it again.
 * Targets then join through register_target, and each_target walks the list for work such as
 * clearing marks. The references go back in release_targets, but the block that held them lives on
 * until the destructor.
 */
#include "rules/ranges/test_range.h"

#include "ai/ai.h"
#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "rules/level/level_ctrl.h"
#include "rules/targets/target.h"
#include "tolv/c_item.h"

const entity_stages_t test_range_t::init_stages = {1, {-11}};
const entity_stages_t test_range_t::destroy_stages = {1, {0}};

// Nothing is allocated before the first target registers: a range made and dropped (a refused
// second range) costs only its own block.
test_range_t::test_range_t() = default;

// The references may already be gone through destroy stage 0; the count is then zero and the loop
// does nothing, so only the block is left to free.
test_range_t::~test_range_t()
{
    release_targets();
    if (targets) host->mem_sys_free(targets);
}

i32 test_range_t::init(i32 stage)
{
    const i32 base = object_e::init(stage);
    if (base != 0) return base;
    if (stage == -11) {
        game_bridge_t* bridge = game_world_bridge(proc);
        if (bridge && item) (void)bridge->register_slot(slot_test_range, item);
    }
    return 0;
}

void test_range_t::destroy(i32 stage)
{
    if (stage == 0) release_targets();
    entity_t::destroy(stage);
}

void test_range_t::release_targets()
{
    for (u32 i = 0; i < targets_count; ++i) item_ref_reset(&targets[i]);
    targets_count = 0;
}

void test_range_t::on_target_finished(c_item_t*) {}

void test_range_t::on_target_removed(c_item_t*) {}

void test_range_t::on_target_hit(projectile_t* projectile, f32 points, f32 distance, f32 min_distance)
{
    level_ctrl_t* level = level_ctrl();
    if (!level) return;
    const hit_projectile_t* shot = hit_projectile_of(projectile);
    // Each pellet of a shot reports by itself, so its share is 1 / pellets: with 8 pellets each
    // carries 0.125. An unknown shot or a count of zero is taken as 1, which also keeps the
    // division valid.
    const u32 pellets = shot && shot->shot_pellets() > 0 ? shot->shot_pellets() : 1;
    // A part named with a minus sign scores nothing rather than wrapping round to billions.
    const i32 whole = static_cast<i32>(points);
    level->eval_target_hit(1.0f / static_cast<f32>(pellets), whole > 0 ? static_cast<u32>(whole) : 0u, distance,
                           min_distance);
}

void test_range_t::on_minigame_hit(c_item_t*, f32, f32, const vec3*) {}

void test_range_t::on_target_missed(c_item_t*) {}

void test_range_t::clear_targets()
{
    each_target([](target_t* target, u32) { target->clear_hits(); }, 0);
}

void test_range_t::draw_closeup(void*) {}

bool test_range_t::register_target(c_item_t* target)
{
    if (!target) {
        host->error("[test_range_t] a target needs an item");
        return false;
    }
    if (targets_count == targets_capacity) {
        const u32 capacity = targets_capacity ? targets_capacity * 2 : test_range_first_capacity;
        // The result goes into a pointer of its own, since a failed reallocation leaves the old
        // block valid and the list must keep it.
        auto* grown = static_cast<c_item_t**>(host->mem_sys_realloc(targets, sizeof(c_item_t*) * capacity));
        if (!grown) {
            host->error("[test_range_t] no memory for %u targets", capacity);
            return false;
        }
        targets = grown;
        targets_capacity = capacity;
    }
    (void)host->ci_inc_refs(target);
    // Duplicates are not looked for: a target registered twice holds two entries and two
    // references, and each_target visits it twice.
    targets[targets_count++] = target;
    return true;
}

level_ctrl_t* test_range_t::level_ctrl() const
{
    const game_bridge_t* bridge = game_world_bridge(proc);
    c_item_t* controller = bridge ? bridge->get(slot_level_ctrl) : nullptr;
    auto* entity = controller ? static_cast<entity_base_t*>(controller->data) : nullptr;
    return entity ? dynamic_cast<level_ctrl_t*>(entity) : nullptr;
}

void test_range_t::each_target(void (*visit)(target_t* target, u32 arg), u32 arg)
{
    for (u32 i = 0; i < targets_count; ++i) {
        c_item_t* target_item = targets[i];
        if (!target_item) continue;
        // Every successful lock is paired with the unlock below, even when the entity is no
        // target_t and visit is not called.
        auto* entity = static_cast<entity_base_t*>(cache_item_lock(target_item));
        if (!entity) continue;
        if (auto* target = dynamic_cast<target_t*>(entity)) visit(target, arg);
        cache_item_unlock(target_item);
    }
}

test_range_t* test_range_of(const game_bridge_t* bridge)
{
    c_item_t* item = bridge ? bridge->get(slot_test_range) : nullptr;
    auto* entity = item ? static_cast<entity_base_t*>(item->data) : nullptr;
    return entity ? dynamic_cast<test_range_t*>(entity) : nullptr;
}
