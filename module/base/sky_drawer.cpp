/*
 * Reaches the sky interface by a run-time cast of the environment item's entity, tolerating null
 * throughout.
 */
#include "module/base/sky_drawer.h"

#include "tolv/c_item.h"
#include "tolv/entity_base.h"

sky_drawer_t* sky_drawer_of(c_item_t* environment)
{
    auto* entity = environment ? static_cast<entity_base_t*>(environment->data) : nullptr;
    return entity ? dynamic_cast<sky_drawer_t*>(entity) : nullptr;
}
