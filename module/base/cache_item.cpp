#include "module/base/cache_item.h"

#include "module/base/host_table.h"

namespace {

// Loads a non-resident item through its type; false (and nothing counted) when it fails.
bool make_resident(c_item_t* item)
{
    if (item->flags & ci_resident) return true;
    if (!item->ops || !item->ops->mem_load || !item->ops->mem_load(item)) return false;
    item->flags |= ci_resident;   // a loader that answers success has made the data valid
    return true;
}

void count_lock(c_item_t* item)
{
    ++item->locks;
    if (item->ext_locks) ++*item->ext_locks;
}

}  // namespace

void* cache_item_lock(c_item_t* item)
{
    if (!item || !make_resident(item) || !item->data) return nullptr;
    // Refreshed once per frame: later locks in the same frame find the stamp current.
    if ((item->flags & ci_in_mru) && item->manager && item->frame != item->manager->frame) {
        item->frame = item->manager->frame;
        host->ci_mlru_move_to_start(item);
    }
    count_lock(item);
    return item->data;
}

void cache_item_unlock(c_item_t* item)
{
    if (!item) return;
    if (item->locks == 0) {
        host->error("[cache_item] unlock of %s without a lock", host->ci_get_name(item));
        return;
    }
    if (--item->locks == 0 && !(item->flags & (ci_in_mru | ci_held)) && item->owner == 0)
        host->ci_mlru_add(item);
    if (item->ext_locks) --*item->ext_locks;
}

void* ci_acquire(c_item_t* item)
{
    if (!item || !make_resident(item) || !item->data) return nullptr;
    count_lock(item);
    return item->data;
}

void item_ref_reset(c_item_t** field)
{
    if (!field || !*field) return;
    c_item_t* item = *field;
    *field = nullptr;
    host->ci_dec_refs(item);
}

res_lock_t::res_lock_t(c_item_t* locked) : item(locked)
{
    data = cache_item_lock(item);
}

res_lock_t::res_lock_t(const char* path, u32 flags)
{
    item = host->mm_map(path, flags);
    owns_ref = item != nullptr;
    data = cache_item_lock(item);
}

res_lock_t::~res_lock_t()
{
    if (data) cache_item_unlock(item);
    if (owns_ref) host->ci_dec_refs(item);
}
