/*
 * Keeps a usable's two records in the level controller's list, with the caller's handle pair as
 * the only state between calls. A null handle means not listed, so adding again fills only the
 * gaps, and a record the list refused is tried again at the next call.
 */
#include "environment/utility/usable_markers.h"

#include "environment/utility/level_map.h"
#include "module/base/cache_item.h"
#include "module/module.h"
#include "tolv/c_item.h"
#include "tolv/entity_base.h"

namespace {

bool in_hunt(const entity_base_t* usable)
{
    const game_bridge_t* b = usable ? game_world_bridge(usable->proc) : nullptr;
    return b && b->mode == bridge_mode_hunt;
}

}  // namespace

void usable_add_markers(entity_base_t* usable, c_item_t** markers[2], activatable_getter_fn getter, i32 look_type)
{
    if (!in_hunt(usable) || !usable->item) return;
    game_bridge_t* b = game_world_bridge(usable->proc);
    c_item_t* level_item = b->get(slot_level_ctrl);
    // The lock is held until both records are added, since the level map is a side of the locked
    // entity.
    auto* level_entity = static_cast<entity_base_t*>(cache_item_lock(level_item));
    level_map_t* level = level_entity ? level_map_of(level_item) : nullptr;
    if (level) {
        const i32 first = look_type == usable_look_entrance ? usable_kind_entrance : usable_kind_ladder;
        for (i32 i = 0; i < 2; ++i)
            if (!markers[i]) markers[i] = level->add_usable(usable->item, getter, first + i, i);
    }
    if (level_entity) cache_item_unlock(level_item);
}

void usable_remove_markers(entity_base_t* usable, c_item_t** markers[2])
{
    if (!in_hunt(usable)) return;
    for (i32 i = 0; i < 2; ++i) {
        // The handle is the record's own item slot; it is cleared afterwards because it is valid
        // only while the record is listed.
        if (markers[i]) item_ref_reset(markers[i]);
        markers[i] = nullptr;
    }
}
