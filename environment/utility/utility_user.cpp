/*
 * Finds the climbing side of the avatar slot's entity by a run-time checked cast.
 */
#include "environment/utility/utility_user.h"

#include "tolv/c_item.h"
#include "tolv/entity_base.h"

utility_user_t* utility_user_of(c_item_t* avatar)
{
    auto* entity = avatar ? static_cast<entity_base_t*>(avatar->data) : nullptr;
    return entity ? dynamic_cast<utility_user_t*>(entity) : nullptr;
}
