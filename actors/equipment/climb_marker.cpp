/*
 * Holds a counted reference to a ladder entity and lists or withdraws its map objects. take adopts
 * the ladder and leaves it withdrawn, set poses and lists it, withdraw takes it off again, and
 * release ends the tie. The ladder is looked up from the item at each use.
 */
#include "actors/equipment/climb_marker.h"

#include "environment/environment.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "tolv/entity_base.h"
#include "tolv/host_api.h"

climb_marker_t::~climb_marker_t()
{
    release();
}

ladder_t* climb_marker_t::ladder() const
{
    return marker ? ladder_of(static_cast<entity_base_t*>(marker->data)) : nullptr;
}

bool climb_marker_t::take(entity_base_t* owner, utility_owner_getter_fn getter)
{
    // The former ladder goes before the new child is examined, so a failed take leaves no marker.
    release();
    entity_base_t* child = owner ? owner->first_child : nullptr;
    ladder_t* l = child ? ladder_of(child) : nullptr;
    if (!l) return false;
    marker = child->item;
    host->ci_inc_refs(marker);
    l->set_owner(owner->item, getter);
    withdraw();
    return true;
}

void climb_marker_t::set(const vec3& camera_at, const vec3& camera_turn, const vec3& entry_at, const vec3& entry_turn)
{
    camera = camera_at;
    camera_angles = camera_turn;
    entry = entry_at;
    entry_angles = entry_turn;
    ladder_t* l = ladder();
    // The poses above are stored even without a ladder, but listed then stays false.
    listed = l != nullptr;
    if (!l) return;
    l->position = camera_at;
    l->angles = camera_turn;
    l->enter_pos = entry_at;
    l->enter_ypr = entry_turn;
    usable_add_markers(l, l->markers, &ladder_activatable, l->look_type);
}

void climb_marker_t::withdraw()
{
    listed = false;
    if (ladder_t* l = ladder()) usable_remove_markers(l, l->markers);
}

// The ladder's owner reference points back at the item: it is cleared first, so that the two
// references do not keep each other.
void climb_marker_t::release()
{
    if (ladder_t* l = ladder()) l->set_owner(nullptr, nullptr);
    item_ref_reset(&marker);
}
