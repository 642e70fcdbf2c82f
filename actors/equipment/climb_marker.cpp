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
    return marker ? dynamic_cast<ladder_t*>(static_cast<entity_base_t*>(marker->data)) : nullptr;
}

bool climb_marker_t::take(entity_base_t* owner)
{
    release();
    entity_base_t* child = owner ? owner->first_child : nullptr;
    if (!child || !dynamic_cast<ladder_t*>(child)) return false;
    marker = child->item;
    host->ci_inc_refs(marker);
    withdraw();
    return true;
}

void climb_marker_t::set(const vec3& camera_at, const vec3& camera_turn, const vec3& entry_at, const vec3& entry_turn)
{
    camera = camera_at;
    camera_angles = camera_turn;
    entry = entry_at;
    entry_angles = entry_turn;
    listed = marker != nullptr;
}

void climb_marker_t::withdraw()
{
    listed = false;
}

void climb_marker_t::release()
{
    item_ref_reset(&marker);
}
