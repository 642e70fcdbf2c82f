/*
 * Finds the level map on a slot's item by a run-time checked cast, so an entity of another kind
 * gives null.
 */
#include "environment/utility/level_map.h"

#include "tolv/c_item.h"
#include "tolv/entity_base.h"

level_map_t* level_map_of(c_item_t* level_ctrl)
{
    auto* entity = level_ctrl ? static_cast<entity_base_t*>(level_ctrl->data) : nullptr;
    return entity ? dynamic_cast<level_map_t*>(entity) : nullptr;
}
