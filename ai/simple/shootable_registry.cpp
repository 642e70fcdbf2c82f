/*
 * Reaches the target list through the manager item's entity; a missing step or failed cast gives
 * null.
 */
#include "ai/simple/shootable_registry.h"

#include "tolv/c_item.h"
#include "tolv/entity_base.h"

shootable_registry_t* shootable_registry_of(c_item_t* manager)
{
    auto* entity = manager ? static_cast<entity_base_t*>(manager->data) : nullptr;
    return entity ? dynamic_cast<shootable_registry_t*>(entity) : nullptr;
}
