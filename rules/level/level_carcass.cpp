// The level controller's side of the animals' carcasses and markers: a carcass killed by the
// hunter is listed among the usable things until it is bagged, and every animal is marked on
// the map screen until it is bagged or dies without the hunter.
#include "module/base/cache_item.h"
#include "rules/level/level_ctrl.h"
#include "tolv/c_item.h"
#include "tolv/entity_base.h"

namespace {

activatable_t* carcass_usable(entity_base_t* entity)
{
    return entity ? dynamic_cast<activatable_t*>(entity) : nullptr;
}

}  // namespace

bool level_ctrl_t::offer_carcass(c_item_t* animal)
{
    return add_map_object(animal, &carcass_usable, level_carcass_hint, 0) != nullptr;
}

void level_ctrl_t::withdraw_carcass(c_item_t* animal)
{
    if (!animal) return;
    for (void* at = map_objects.first(); at; at = map_objects.next(at)) {
        auto* entry = static_cast<map_object_t*>(at);
        if (entry->item == animal && entry->getter == &carcass_usable) item_ref_reset(&entry->item);
    }
}

bool level_ctrl_t::mark_animal(c_item_t* animal, const vec3& position, const char* icon)
{
    return add_marker(position, icon, level_animal_markers, animal) != nullptr;
}

void level_ctrl_t::unmark_animal(c_item_t* animal)
{
    if (!animal) return;
    for (void* at = markers.first(); at;) {
        auto* marker = static_cast<level_marker_t*>(at);
        at = markers.next(at);
        if (marker->item == animal) remove_marker(marker);
    }
}
