/*
 * Hands one icon name and the entity's position to the level controller as a map marker, in group
 * 0, and then puts the entity to sleep. All of it happens at init stage 0, after the base init has
 * returned 0.
 */
#include "environment/utility/map_icon.h"

#include "environment/utility/level_map.h"
#include "module/base/cache_item.h"
#include "module/module.h"
#include "tolv/c_item.h"
#include "tolv/entity_proc.h"

const evalue_def_t map_icon_t::defs[] = {
    {"icon", nullptr, ev_string, 0, map_icon_name_size, ev_field<&map_icon_t::icon>, nullptr, nullptr, object_e::defs},
};

const entity_stages_t map_icon_t::init_stages = {3, {-10, 0, 10}};

map_icon_t::map_icon_t() = default;

i32 map_icon_t::init(i32 stage)
{
    const i32 r = object_e::init(stage);
    if (r != 0 || stage != 0) return r;
    game_bridge_t* b = game_world_bridge(proc);
    // An empty icon name or a missing bridge leaves the item null; no marker is made then, but the
    // entity still goes to sleep and init still returns 0.
    c_item_t* level_item = b && icon[0] ? b->get(slot_level_ctrl) : nullptr;
    if (cache_item_lock(level_item)) {
        if (level_map_t* level = level_map_of(level_item)) level->add_map_marker(position, icon, 0);
        cache_item_unlock(level_item);
    }
    if (proc && item) (void)proc->entity_sleep(item);
    return 0;
}
