/*
 * Locks a geom's owner item for a scope; item is set only once the lock succeeds, so the
 * destructor unlocks nothing otherwise.
 */
#include "world/collision/geom_owner.h"

#include "module/base/cache_item.h"
#include "world/collision/cd_geo.h"

geom_owner_lock_t::geom_owner_lock_t(const cd_geo_t* geom)
{
    if (!geom || !geom->owner_item || !geom->owner_fn) return;
    void* data = cache_item_lock(geom->owner_item);
    if (!data) return;
    item = geom->owner_item;
    owner = geom->owner_fn(data);
}

geom_owner_lock_t::~geom_owner_lock_t()
{
    if (item) cache_item_unlock(item);
}
