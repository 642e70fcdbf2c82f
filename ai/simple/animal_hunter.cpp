/*
 * Casts an avatar item's data, unchecked, to its entity, then asks that for the hunter.
 */
#include "ai/simple/animal_hunter.h"

#include "module/base/class_cast.h"
#include "tolv/c_item.h"
#include "tolv/entity_base.h"

animal_hunter_t* animal_hunter_of(c_item_t* avatar)
{
    auto* entity = avatar ? static_cast<entity_base_t*>(avatar->data) : nullptr;
    return class_cast<animal_hunter_t>(entity);
}
