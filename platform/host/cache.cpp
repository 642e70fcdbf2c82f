// The host's resource cache: one item per path, made by the registered loaders or, when none
// claims the path, as a plain file item read whole through the virtual file system. Items are
// counted by references and removed when the last one goes; their data stays where it was put
// (the cache never relocates). Resident items that no lock holds sit in the most-recently-used
// list, front first.
//
// Ownership rules kept here:
// - ci_alloc_mem_fix leaves one lock on the item (the loader drops it with the unlock rule).
// - ci_add_child hands the child's creation reference to the parent; ci_remove_child, and the
//   parent's removal, drop it. A detached child may therefore be gone when the call returns.
// - At removal the item's memory is freed first (its type's mem_free, which may still read the
//   data and the user word), then its type's remove hook runs: that hook is the last call into
//   the type owner's code for the item, so it may drop the owner's last reference.
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/host/host.h"

namespace {

struct loader_entry_t {
    i32 handle;             // what mm_register_loader returned [> 0]
    ci_loader_fn loader;    // asked for every new path, in registration order
    void* user;             // passed back as the loader's first argument
    char extension[16];     // only paths with this last extension are offered; empty: all
};

ci_manager_t manager = {0};
c_item_t* all_head = nullptr;                               // every live item, oldest first
c_item_t* all_tail = nullptr;
c_item_t* mru_head = nullptr;                               // most recently used first
c_item_t* mru_tail = nullptr;
std::unordered_map<std::string_view, c_item_t*> by_path;   // keys point into each item's name
std::vector<loader_entry_t> loaders;
i32 next_loader_handle = 1;
i64 failed_allocations = 0;   // item records and names the host had no memory for

i32 default_load(c_item_t* item);

i32 load_nothing(c_item_t*)
{
    return 1;
}

void do_nothing(c_item_t*) {}

// Relocation for types without a mover: the block is copied as it is.
void default_move(c_item_t* item, void* new_data)
{
    if (!item || !new_data || !item->data) return;
    std::memmove(new_data, item->data, item->size);
    item->data = new_data;
}

// The type of plain file items and of blank items until their maker sets a type.
const ci_ops_t file_ops = {&default_load, &load_nothing, &tw_citem_gen_mem_free, &default_move,
                           &do_nothing,   &do_nothing,   &do_nothing,            0, 0};

bool is_live(const c_item_t* item)
{
    return item && (item == all_head || item->all_prev != nullptr);
}

void mru_unlink(c_item_t* item)
{
    if (!(item->flags & ci_in_mru)) return;
    (item->mru_prev ? item->mru_prev->mru_next : mru_head) = item->mru_next;
    (item->mru_next ? item->mru_next->mru_prev : mru_tail) = item->mru_prev;
    item->mru_prev = item->mru_next = nullptr;
    item->flags &= ~ci_in_mru;
}

void mru_push_front(c_item_t* item)
{
    item->mru_prev = nullptr;
    item->mru_next = mru_head;
    (mru_head ? mru_head->mru_prev : mru_tail) = item;
    mru_head = item;
    item->flags |= ci_in_mru;
    item->frame = manager.frame;   // a lock later in this frame finds it current
}

bool indexed(const c_item_t* item)
{
    if (!item->name) return false;
    const auto it = by_path.find(item->name);
    return it != by_path.end() && it->second == item;
}

void free_cache_data(c_item_t* item)
{
    if (!item->data_from_cache) return;
    tw_mem_sys_free(item->data);
    item->data = nullptr;
    item->size = 0;
    item->data_from_cache = false;
}

// Drops the lock that ci_alloc_mem_fix left, by the unlock rule; a failed load does not hand
// the item back to the list.
void drop_fix_lock(c_item_t* item, bool hand_back)
{
    if (item->locks == 0) return;
    --item->locks;
    if (item->ext_locks) --*item->ext_locks;
    if (hand_back && item->locks == 0 && !(item->flags & (ci_in_mru | ci_held)) && item->owner == 0)
        tw_ci_mlru_add(item);
}

// The default load: an anonymous child asks its parent's type; a named item reads its file.
i32 default_load(c_item_t* item)
{
    if (!item) return 0;
    if ((item->flags & ci_anonymous) && item->parent && item->parent->ops && item->parent->ops->mem_load &&
        item->parent->ops->mem_load != &default_load)
        return item->parent->ops->mem_load(item);
    if (!item->name || !*item->name) return 0;
    const i32 file = tw__vfs_open(item->name, vfs_rdonly, 0666);
    if (file < 0) {
        tw_warning("[cache] cannot open %s (%s)", item->name, tw_v_strerror(*tw_v_errno_addr()));
        return 0;
    }
    const i64 size = tw_vfs_fstat(file);
    if (size < 0 || size > INT32_MAX) {
        tw_warning("[cache] cannot size %s", item->name);
        tw_vfs_close(file);
        return 0;
    }
    void* data = tw_ci_alloc_mem_fix(item, static_cast<size_t>(size));
    if (!data) {
        tw_vfs_close(file);
        return 0;
    }
    const i32 got = tw_vfs_read(file, data, static_cast<i32>(size));
    tw_vfs_close(file);
    if (got != static_cast<i32>(size)) {
        tw_warning("[cache] short read of %s (%d of %lld bytes)", item->name, got, static_cast<long long>(size));
        tw_ci_free_mem(item);
        drop_fix_lock(item, false);
        return 0;
    }
    item->flags |= ci_from_file;
    drop_fix_lock(item, true);
    return 1;
}

c_item_t* new_item(const ci_ops_t* ops)
{
    auto* item = static_cast<c_item_t*>(tw_mem_sys_calloc(1, sizeof(c_item_t)));
    if (!item) {
        ++failed_allocations;
        tw_error("[cache] cannot allocate a cache item");
        return nullptr;
    }
    item->manager = &manager;
    item->ops = ops;
    item->refs = 1;
    item->all_prev = all_tail;
    (all_tail ? all_tail->all_next : all_head) = item;
    all_tail = item;
    return item;
}

host_cache_free_fn free_listener = nullptr;

// Frees the item record and its name; the item must be out of every list but the item list.
void free_record(c_item_t* item)
{
    if (free_listener) free_listener(item);
    if (indexed(item)) by_path.erase(item->name);
    (item->all_prev ? item->all_prev->all_next : all_head) = item->all_next;
    (item->all_next ? item->all_next->all_prev : all_tail) = item->all_prev;
    tw_mem_sys_free(item->name);
    tw_mem_sys_free(item);
}

void unlink_child(c_item_t* parent, c_item_t* child)
{
    c_item_t** link = &parent->first_child;
    while (*link && *link != child) link = &(*link)->next_sibling;
    if (*link) *link = child->next_sibling;
    child->next_sibling = nullptr;
    child->parent = nullptr;
    child->flags &= ~ci_held;
}

// Frees the item's memory through its type (mem_free), then whatever cache memory is left.
void unload(c_item_t* item)
{
    mru_unlink(item);
    if (item->flags & ci_resident) {
        if (item->ops && item->ops->mem_free) item->ops->mem_free(item);
        else tw_citem_gen_mem_free(item);
    }
    item->flags &= ~ci_resident;
    free_cache_data(item);
}

// The last reference is gone: memory, removal hook, family links, record.
void remove_item(c_item_t* item)
{
    unload(item);
    if (item->ops && item->ops->remove) item->ops->remove(item);
    if (item->parent) unlink_child(item->parent, item);
    while (item->first_child) {
        c_item_t* child = item->first_child;
        unlink_child(item, child);
        tw_ci_dec_refs(child);   // the hold the parent took over at ci_add_child
    }
    free_record(item);
}

// Names the item. An item in the path index is renamed to the normal form of the new path, so
// that it is found under every spelling of it.
bool set_name(c_item_t* item, const char* name)
{
    char normal[vfs_path_size];
    if (name && indexed(item) && vfs_path_normalise(name, normal) == 0) name = normal;
    char* copy = nullptr;
    if (name) {
        const size_t n = std::strlen(name) + 1;
        copy = static_cast<char*>(tw_mem_sys_alloc(n));
        if (!copy) {
            ++failed_allocations;
            tw_error("[cache] cannot name an item %s", name);
            return false;
        }
        std::memcpy(copy, name, n);
    }
    const bool was_indexed = indexed(item);
    if (was_indexed) by_path.erase(item->name);
    tw_mem_sys_free(item->name);
    item->name = copy;
    if (was_indexed && copy && !by_path.count(copy)) by_path.emplace(copy, item);
    return true;
}

const char* last_extension(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* dot = std::strrchr(path, '.');
    return dot && (!slash || dot > slash) ? dot + 1 : "";
}

// Takes a new item into the path index under the path it was mapped by.
c_item_t* adopt(c_item_t* item, const char* path, u32 flags)
{
    item->manager = &manager;
    if (!item->ops) item->ops = &file_ops;
    item->map_flags = flags;
    if ((!item->name || std::strcmp(item->name, path) != 0) && !set_name(item, path)) {
        tw_ci_dec_refs(item);
        return nullptr;
    }
    by_path.emplace(item->name, item);
    return item;
}

// The normal form of a path the cache is asked for (one item per file, however it is spelled),
// into normal (vfs_path_size bytes). False, with a warning, for a path no file can have.
bool normal_path(const char* path, char* normal)
{
    if (!path || !*path) {
        tw_warning("[cache] cannot map an empty path");
        return false;
    }
    if (const i32 e = vfs_path_normalise(path, normal)) {
        tw_warning("[cache] cannot map %.*s (%s)", 256, path, tw_v_strerror(e));
        return false;
    }
    return true;
}

// The item of the path with one more reference, or a new one (loaders first, then a plain file
// item) holding the caller's reference. Items are named and found by the path's normal form.
// Null for a path no file can have or when no item can be made.
c_item_t* find_or_make(const char* asked, u32 flags)
{
    char path[vfs_path_size];
    if (!normal_path(asked, path)) return nullptr;
    const auto it = by_path.find(path);
    if (it != by_path.end()) {
        ++it->second->refs;
        return it->second;
    }
    const i64 failed_before = failed_allocations;
    for (size_t i = 0; i < loaders.size(); ++i) {
        const loader_entry_t entry = loaders[i];
        if (entry.extension[0] && std::strcmp(entry.extension, last_extension(path)) != 0) continue;
        c_item_t* item = entry.loader(entry.user, &manager, path);
        // A loader that claimed the path but got no memory for its item fails the mapping: a
        // plain file item would hand the raw bytes to callers that expect the loader's type.
        if (!item && failed_allocations != failed_before) {
            tw_error("[cache] cannot map %s: its loader could not make the item", path);
            return nullptr;
        }
        if (!item) continue;
        if (!is_live(item)) {
            tw_error("[cache] loader %d returned an item the cache did not make for %s", entry.handle, path);
            continue;
        }
        return adopt(item, path, flags);
    }
    c_item_t* item = new_item(&file_ops);
    return item ? adopt(item, path, flags) : nullptr;
}

// Makes the item resident through its type; true when it is.
bool load(c_item_t* item)
{
    if (item->flags & ci_resident) return true;
    const ci_load_fn fn = item->ops && item->ops->mem_load ? item->ops->mem_load : &default_load;
    if (!fn(item)) return false;
    item->flags |= ci_resident;
    return true;
}

// Applies fn to every item of a type, each held by a reference while fn runs, so that hooks
// that release other items cannot pull the walk's next item away.
template <typename fn_t>
void for_each_of_type(const ci_ops_t* ops, fn_t fn)
{
    std::vector<c_item_t*> items;
    for (c_item_t* item = all_head; item; item = item->all_next)
        if (item->ops == ops && item->refs > 0) items.push_back(item);
    for (c_item_t* item : items) ++item->refs;
    for (c_item_t* item : items) fn(item);
    for (c_item_t* item : items) tw_ci_dec_refs(item);
}

}  // namespace

i32 tw_mm_register_loader(const char* extension, ci_loader_fn loader, void* user)
{
    if (!loader) {
        tw_error("[cache] cannot register a loader without a function");
        return 0;
    }
    loader_entry_t entry = {next_loader_handle++, loader, user, {}};
    if (extension) {
        if (*extension == '.') ++extension;
        std::strncpy(entry.extension, extension, sizeof entry.extension - 1);
    }
    loaders.push_back(entry);
    return entry.handle;
}

void tw_mm_unregister_loader(i32 handle)
{
    for (auto it = loaders.begin(); it != loaders.end(); ++it) {
        if (it->handle == handle) {
            loaders.erase(it);
            return;
        }
    }
    tw_warning("[cache] no loader with handle %d", handle);
}

// The item of the path, holding one reference for the caller; its load waits for the first lock.
c_item_t* tw_mm_precache(const char* path)
{
    return find_or_make(path, 0);
}

// The item of the path, loaded, holding one reference for the caller. Null when the path names
// nothing that loads (a missing file): callers test the result, not the item's data.
c_item_t* tw_mm_map(const char* path, u32 flags)
{
    c_item_t* item = find_or_make(path, flags);
    if (!item || load(item)) return item;
    tw_ci_dec_refs(item);
    return nullptr;
}

// The item of a file in a folder, made by the maker when new; null when the file does not exist.
// The load waits for the first lock.
c_item_t* tw_mm_map_fld(const char* asked, u32 flags, void* owner, ci_maker_fn maker)
{
    if (!asked || !*asked || !maker) {
        tw_warning("[cache] cannot map folder item %s", asked ? asked : "(null)");
        return nullptr;
    }
    char path[vfs_path_size];
    if (!normal_path(asked, path)) return nullptr;
    const auto it = by_path.find(path);
    if (it != by_path.end()) {
        ++it->second->refs;
        return it->second;
    }
    vfs_stat_t info{};
    if (tw_vfs_stat(path, &info) < 0 || (info.mode & vfs_mode_dir)) return nullptr;
    c_item_t* item = maker(owner, nullptr, path);
    if (!item) return nullptr;
    if (!is_live(item)) {
        tw_error("[cache] maker returned an item the cache did not make for %s", path);
        return nullptr;
    }
    return adopt(item, path, flags);
}

c_item_t* tw_mm_sys_get_new_item()
{
    return new_item(&file_ops);
}

// An item without a path; data, when given, is the caller's and makes the item resident.
c_item_t* tw_mm_sys_get_new_anitem(const ci_ops_t* ops, void* data)
{
    c_item_t* item = new_item(ops ? ops : &file_ops);
    if (item && data) {
        item->data = data;
        item->flags |= ci_resident;
    }
    return item;
}

void tw_ci_set_name(c_item_t* item, const char* name)
{
    if (item) set_name(item, name);
}

const char* tw_ci_get_name(const c_item_t* item)
{
    return item && item->name ? item->name : "";
}

void tw_ci_makeup_ops(ci_ops_t* ops)
{
    if (!ops) return;
    if (!ops->mem_load) ops->mem_load = &default_load;
    if (!ops->hw_load) ops->hw_load = &load_nothing;
    if (!ops->mem_free) ops->mem_free = &tw_citem_gen_mem_free;
    if (!ops->mem_move) ops->mem_move = &default_move;
    if (!ops->hw_free) ops->hw_free = &do_nothing;
    if (!ops->spare) ops->spare = &do_nothing;
    if (!ops->remove) ops->remove = &do_nothing;
}

i32 tw_ci_inc_refs(c_item_t* item)
{
    if (!item) return 0;
    return ++item->refs;
}

// A release of an item whose count is already 0 (one that is leaving the cache) changes nothing.
i32 tw_ci_dec_refs(c_item_t* item)
{
    if (!item || item->refs <= 0) return 0;
    const i32 left = --item->refs;
    if (left == 0) remove_item(item);
    return left;
}

void tw_ci_mlru_add(c_item_t* item)
{
    if (!item) return;
    mru_unlink(item);
    mru_push_front(item);
}

void tw_ci_mlru_remove(c_item_t* item)
{
    if (item) mru_unlink(item);
}

void tw_ci_mlru_move_to_start(c_item_t* item)
{
    tw_ci_mlru_add(item);
}

// The item's data block: zeroed, resident, and fixed by one lock that the caller drops.
void* tw_ci_alloc_mem_fix(c_item_t* item, size_t size)
{
    if (!item) return nullptr;
    void* data = tw_mem_sys_calloc(1, size);
    if (!data) {
        tw_error("[cache] cannot allocate %zu bytes for %s", size, tw_ci_get_name(item));
        return nullptr;
    }
    free_cache_data(item);
    item->data = data;
    item->size = size;
    item->data_from_cache = true;
    item->flags |= ci_resident;
    ++item->locks;
    if (item->ext_locks) ++*item->ext_locks;
    return data;
}

// A scratch block charged to the loading item (for example a file read whole); the caller frees
// it with mem_sys_free.
void* tw_mm_alloc_mem(c_item_t*, size_t size)
{
    return tw_mem_sys_alloc(size);
}

// Frees the item's cache memory (not its locks) and makes it non-resident.
void tw_ci_free_mem(c_item_t* item)
{
    if (!item || !item->data_from_cache) return;
    free_cache_data(item);
    item->flags &= ~ci_resident;
    mru_unlink(item);
}

// The default memory free: the cache's own memory goes; data the cache did not allocate is its
// owner's and stays as it is.
void tw_citem_gen_mem_free(c_item_t* item)
{
    if (!item) return;
    free_cache_data(item);
    item->flags &= ~ci_resident;
    mru_unlink(item);
}

void tw_ci_add_child(c_item_t* parent, c_item_t* child)
{
    if (!parent || !child || parent == child || child->parent == parent) return;
    if (child->parent) unlink_child(child->parent, child);
    c_item_t** link = &parent->first_child;
    while (*link) link = &(*link)->next_sibling;   // appended: resident children stay first
    *link = child;
    child->next_sibling = nullptr;
    child->parent = parent;
    child->flags |= ci_held;
}

void tw_ci_remove_child(c_item_t* parent, c_item_t* child)
{
    if (!parent || !child) return;
    if (child->parent != parent) {
        tw_warning("[cache] %s is not a child of %s", tw_ci_get_name(child), tw_ci_get_name(parent));
        return;
    }
    unlink_child(parent, child);
    tw_ci_dec_refs(child);
}

c_item_t* tw_ci_get_parent(const c_item_t* item)
{
    return item ? item->parent : nullptr;
}

// Frees the memory of every item of the type that no lock holds.
void tw_mm_mem_free_unreferenced_ops(const ci_ops_t* ops)
{
    if (!ops) return;
    for_each_of_type(ops, [](c_item_t* item) {
        if (item->locks == 0) unload(item);
    });
}

// Removes every item of the type that holds neither a lock nor a reference. Items leave the
// cache the moment their last reference goes, so what is left of the type is still referenced:
// it stays (its holders would dangle) and is reported, since the purge runs after the type's
// users are gone.
void tw_mm_remove_unreferenced_ops(const ci_ops_t* ops)
{
    if (!ops) return;
    for (const c_item_t* item = all_head; item; item = item->all_next)
        if (item->ops == ops && item->refs > 0)
            tw_warning("[cache] %s survives the purge of its type (%d references, %u locks)", tw_ci_get_name(item),
                       item->refs, item->locks);
}

void tw_mm_hw_free_all(i32, i32) {}

void host_cache_next_frame()
{
    ++manager.frame;
}

ci_manager_t* host_cache_manager()
{
    return &manager;
}

i32 host_cache_items(host_cache_view_t* out, i32 capacity)
{
    i32 n = 0;
    for (const c_item_t* item = all_head; item; item = item->all_next, ++n)
        if (out && n < capacity) out[n] = {tw_ci_get_name(item), item->ops, item->refs, item->locks, item->flags};
    return n;
}

i32 host_cache_mru(c_item_t** out, i32 capacity)
{
    i32 n = 0;
    for (c_item_t* item = mru_head; item; item = item->mru_next, ++n)
        if (out && n < capacity) out[n] = item;
    return n;
}

// Frees every item without calling the types' hooks: their code may be unloaded already.
void host_cache_on_free(host_cache_free_fn fn)
{
    free_listener = fn;
}

void host_cache_reset()
{
    while (all_head) {
        c_item_t* item = all_head;
        if (item->refs > 0)
            tw_warning("[cache] %s still holds %d references at reset", tw_ci_get_name(item), item->refs);
        free_cache_data(item);
        all_head = item->all_next;
        if (free_listener) free_listener(item);
        tw_mem_sys_free(item->name);
        tw_mem_sys_free(item);
    }
    all_tail = nullptr;
    mru_head = mru_tail = nullptr;
    by_path.clear();
    loaders.clear();
    next_loader_handle = 1;
    manager.frame = 0;
}
