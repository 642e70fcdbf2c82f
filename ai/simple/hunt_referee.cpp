/*
 * Finds the referee interface on the level controller's entity; the bridge form fetches the slot's
 * item and passes it on.
 */
#include "ai/simple/hunt_referee.h"

#include "ai/body/animal.h"
#include "module/module.h"
#include "tolv/c_item.h"
#include "tolv/entity_base.h"

static_assert(hunt_part_count == animal_hit_part_count, "one part value per hit part of the animal");

hunt_referee_t* hunt_referee_of(c_item_t* level_ctrl)
{
    auto* entity = level_ctrl ? static_cast<entity_base_t*>(level_ctrl->data) : nullptr;
    // A controller entity that does not implement the referee gives null here.
    return entity ? dynamic_cast<hunt_referee_t*>(entity) : nullptr;
}

hunt_referee_t* hunt_referee_of(const game_bridge_t* bridge)
{
    return bridge ? hunt_referee_of(bridge->get(slot_level_ctrl)) : nullptr;
}
