// The rules every use of a cache item's data follows: lock (load when needed, refresh the item's
// place in the host's most-recently-used list once per frame, count the lock) and unlock (hand the
// item back to the list when the last lock goes), reference release of held items, and the scoped
// lock res_lock_t.
#pragma once

#include "tolv/c_item.h"

// Makes the item resident and locks it: calls its type's loader when not resident (on failure
// returns null and counts nothing); moves it to the front of the list when it is listed and its
// frame stamp is old; then counts the lock, in the external counter too. Returns the item's data.
[[nodiscard]] void* cache_item_lock(c_item_t* item);

// Drops one lock (and the external count); when no lock remains and the item is neither listed
// nor held, and no owner keeps it, hands it back to the host's list.
void cache_item_unlock(c_item_t* item);

// The lock without the list refresh: loads when not resident and counts the lock. Null when the
// item does not load.
[[nodiscard]] void* ci_acquire(c_item_t* item);

// Releases the reference a holder keeps in field and clears the field; an empty field stays empty.
void item_ref_reset(c_item_t** field);

// A lock for one scope. By item: locks an item the caller keeps referenced. By path: maps the
// resource (mm_map), owns that reference and locks the item. data is null when the item cannot
// be mapped or loaded; the destructor unlocks what was locked and drops what is owned.
class res_lock_t {
public:
    c_item_t* item = nullptr;   // counted when owns_ref, else borrowed from the caller
    void* data = nullptr;       // the item's data while locked; null when loading failed
    bool owns_ref = false;      // the reference from mm_map is this lock's to drop

    explicit res_lock_t(c_item_t* locked);
    res_lock_t(const char* path, u32 flags);   // flags 0xa00 for .def files, 16 for plain data
    ~res_lock_t();
    res_lock_t(const res_lock_t&) = delete;
    res_lock_t& operator=(const res_lock_t&) = delete;

    template <typename T>
    T* get() const { return static_cast<T*>(data); }
};
