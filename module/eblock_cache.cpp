#include "module/eblock_cache.h"

#include <cstdio>
#include <cstring>

#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "tolv/bmem_manager.h"
#include "tolv/entity_base.h"
#include "tolv/entity_proc.h"
#include "tolv/vptrhash.h"
#include "tolv/vptrlist.h"
#include "world/world.h"

namespace {

constexpr u32 node_records = 16;             // list nodes per pool block

// A cached block: its item (one reference) and the block entity it holds, found once when the
// block is made so that placing and trimming never look the entity's type up again.
struct entry_t {
    entry_t(c_item_t* i, eblock_t* b) : item(i), block(b) {}
    c_item_t* item;
    eblock_t* block;
};

struct cache_t {
    u32 starts = 0;
    vptrhash_t* blocks = nullptr;            // owned: key -> entry (owned)
    bmem_manager_t* nodes = nullptr;         // owned: nodes of the bucket lists
    vptrlist_t* buckets[eblock_buckets] = {};   // owned, made on first use; an entry per placement
    u32 limits[eblock_buckets] = {};
    // The block of the last look-up: marks of one kind come in runs (every animal's shadow in a
    // frame), and the key need not be formatted and hashed again for each.
    entry_t* last = nullptr;                 // borrowed from blocks; null when forgotten
    i32 last_serial = 0;                     // the world serial of its look-up
    char last_path[eblock_key_size] = {};    // and its path, whole (shorter than a key)
};
cache_t cache;

eblock_t* block_of(c_item_t* item)
{
    auto* entity = item ? static_cast<entity_base_t*>(item->data) : nullptr;
    return entity ? dynamic_cast<eblock_t*>(entity) : nullptr;
}

bool valid_bucket(i32 bucket)
{
    return bucket >= 0 && bucket < eblock_buckets;
}

// Drops the oldest placements of a bucket until it is below its limit. A block is listed once
// per placement it holds, so the same item may come up many times in a row; a listing whose block
// refuses goes to the back. The trim ends early only when every listing has been asked since the
// last drop and all refused: the count then still matches the placements held.
void trim(i32 bucket)
{
    vptrlist_t* list = cache.buckets[bucket];
    if (!list) return;
    u32 refused = 0;   // listings asked in a row without a drop
    while (list->get_count() >= cache.limits[bucket] && !list->empty() && refused < list->get_count()) {
        vptrlist_node_t* oldest = list->first();
        auto* entry = static_cast<entry_t*>(oldest->data);
        list->remove(oldest);
        if (entry->block->drop_oldest(1)) {
            refused = 0;
        } else {
            (void)list->insert(entry);
            ++refused;
        }
    }
}

bool reset_visit(const void*, u32, void* value, void*)
{
    static_cast<entry_t*>(value)->block->reset();
    return true;
}

struct find_key_t {
    const c_item_t* item;
    entry_t* entry;
    char key[eblock_key_size];
    u32 size;
};

bool find_key_visit(const void* key, u32 key_size, void* value, void* user)
{
    auto* f = static_cast<find_key_t*>(user);
    auto* entry = static_cast<entry_t*>(value);
    if (entry->item != f->item || key_size >= sizeof f->key) return true;
    std::memcpy(f->key, key, key_size);
    f->size = key_size;
    f->entry = entry;
    return false;
}

// The cache's entry of the item and its key; size 0 when the cache does not know it.
find_key_t find_entry(const c_item_t* item)
{
    find_key_t f{item, nullptr, {}, 0};
    if (cache.blocks && item) cache.blocks->for_each(&find_key_visit, &f);
    return f;
}

}  // namespace

u32 eblock_cache_init(i32 limit)
{
    if (cache.starts++ > 0) return cache.starts;
    cache.blocks = host_new<vptrhash_t>();
    cache.nodes = host_new<bmem_manager_t>();
    if (!cache.blocks || !cache.nodes || !cache.nodes->set_pars(vptrlist_t::node_size, node_records)) {
        host->error("[eblock_cache] cannot set up the block cache");
    }
    for (u32& l : cache.limits) l = limit < 1 ? 0u : static_cast<u32>(limit);
    return cache.starts;
}

u32 eblock_cache_release()
{
    if (cache.starts == 0) return 0;
    if (--cache.starts > 0) return cache.starts;
    eblock_cache_reset_all();
    for (vptrlist_t*& list : cache.buckets) {
        host_delete(list);
        list = nullptr;
    }
    if (cache.blocks) {
        cache.blocks->for_each(
            [](const void*, u32, void* value, void*) {
                auto* entry = static_cast<entry_t*>(value);
                host->ci_dec_refs(entry->item);
                host_delete(entry);
                return true;
            },
            nullptr);
    }
    host_delete(cache.blocks);
    host_delete(cache.nodes);
    cache = cache_t{};
    return 0;
}

void eblock_cache_set_limit(i32 bucket, i32 limit)
{
    if (!valid_bucket(bucket)) return;
    trim(bucket);
    cache.limits[bucket] = limit < 1 ? 0u : static_cast<u32>(limit);
}

c_item_t* eblock_cache_get(const eblock_world_t* world, const cd_hit_t* hit, const char* path,
                           const void* description, bool persistent)
{
    if (!cache.blocks || !cache.nodes || !world || !world->proc || !path) return nullptr;
    entry_t* entry = nullptr;
    if (cache.last && cache.last_serial == world->serial && std::strcmp(cache.last_path, path) == 0) entry = cache.last;
    char key[eblock_key_size];
    u32 key_size = 0;
    if (!entry) {
        std::snprintf(key, sizeof key, "%d|%s", world->serial, path);
        key_size = static_cast<u32>(std::strlen(key));
        entry = static_cast<entry_t*>(cache.blocks->find(key, key_size));
    }
    if (!entry) {
        c_item_t* script = host->mm_precache(path);
        c_item_t* item = script ? world->proc->clone_eblock(script, 0) : nullptr;
        if (script) host->ci_dec_refs(script);
        if (!item || !world->proc->init_eblock(item)) {
            host->error("[eblock_cache] cannot make the block %s", path);
            return nullptr;
        }
        eblock_t* made = block_of(item);
        if (!made) {
            host->error("[eblock_cache] %s holds no block entity", path);
            return nullptr;
        }
        entry = host_new<entry_t>(item, made);
        if (!entry) {
            host->error("[eblock_cache] cannot list the block %s", path);
            return nullptr;
        }
        host->ci_inc_refs(item);
        if (!cache.blocks->insert(key, key_size, entry)) {
            host->ci_dec_refs(item);
            host_delete(entry);
            return nullptr;
        }
        static_cast<entity_base_t*>(item->data)->set_name(path);
    }
    if (entry != cache.last && std::strlen(path) < sizeof cache.last_path) {
        cache.last = entry;
        cache.last_serial = world->serial;
        std::strcpy(cache.last_path, path);
    }
    c_item_t* item = entry->item;
    eblock_t* block = entry->block;
    const i32 bucket = block->bucket;
    if (!valid_bucket(bucket)) return item;
    if (!cache.buckets[bucket]) {
        cache.buckets[bucket] = host_new<vptrlist_t>();
        if (!cache.buckets[bucket] || !cache.buckets[bucket]->set_pool(cache.nodes)) {
            host->error("[eblock_cache] cannot list bucket %d", bucket);
            host_delete(cache.buckets[bucket]);
            cache.buckets[bucket] = nullptr;
            return item;
        }
    }
    trim(bucket);
    if (block->place(hit, description, persistent)) (void)cache.buckets[bucket]->insert(entry);
    return item;
}

c_item_t* eblock_cache_project(const eblock_world_t* world, const vec3* from, const vec3* to, const cd_filter_t* filter,
                               const char* path, const void* description, bool persistent, f32 radius)
{
    if (!world || !world->phys) return nullptr;
    const cd_hit_t* first = phys_trace(world->phys, from, to, filter, nullptr, 0, 0);
    if (!first) return nullptr;
    cd_hit_t hit = *first;
    if (radius < 0.0f) return eblock_cache_get(world, &hit, path, description, persistent);

    // Every geom within the box around the hit point.
    bmem_manager_t pool;
    if (!pool.set_pars(vptrlist_t::node_size, node_records)) return nullptr;
    vptrlist_t found(&pool);
    const vec3 half(radius, radius, radius);
    const vec3 lo = hit.point - half, hi = hit.point + half;
    if (!phys_box_query(world->phys, &lo, &hi, &found, filter)) return nullptr;
    hit.feature = cd_no_feature;
    hit.feature2 = cd_no_feature;
    c_item_t* last = nullptr;
    for (vptrlist_node_t* n = found.first(); n; n = n->next) {
        hit.geom = static_cast<const cd_geo_t*>(n->data);
        if (c_item_t* item = eblock_cache_get(world, &hit, path, description, persistent)) last = item;
    }
    found.remove_all();
    return last;
}

bool eblock_cache_release_check(c_item_t* item)
{
    const find_key_t f = find_entry(item);
    if (f.size == 0) return false;
    f.entry->block->reset_frame();
    return true;
}

void eblock_cache_remove(c_item_t* item, bool forget)
{
    const find_key_t f = find_entry(item);
    if (f.size == 0) return;
    for (vptrlist_t* list : cache.buckets)
        while (list && list->remove_data(f.entry)) {
        }
    if (!forget) return;
    if (cache.last == f.entry) cache.last = nullptr;
    (void)cache.blocks->remove(f.key, f.size);
    host->ci_dec_refs(item);
    host_delete(f.entry);
}

void eblock_cache_reset_all()
{
    if (cache.blocks) cache.blocks->for_each(&reset_visit, nullptr);
}

u32 eblock_cache_count(i32 bucket)
{
    return valid_bucket(bucket) && cache.buckets[bucket] ? cache.buckets[bucket]->get_count() : 0;
}
