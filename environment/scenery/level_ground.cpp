/*
 * Pairs one cache lock with one unlock, so the borrowed collision pointer can be used for as long
 * as the object lives.
 */
#include "environment/scenery/level_ground.h"

#include "module/base/cache_item.h"
#include "module/module.h"
#include "world/world.h"
#include "tolv/entity_base.h"

level_ground_t::level_ground_t(game_bridge_t* bridge, bool wanted)
{
    c_item_t* map_item = wanted && bridge ? bridge->get(slot_map_script) : nullptr;
    auto* base = map_item ? static_cast<entity_base_t*>(cache_item_lock(map_item)) : nullptr;
    if (!base) return;
    // Stored before the cast, so the destructor unlocks the item even when it is no world_map_e.
    locked = map_item;
    const auto* map = dynamic_cast<const world_map_e*>(base);
    geo = map ? map->collision : nullptr;
}

level_ground_t::~level_ground_t()
{
    if (locked) cache_item_unlock(locked);
}
