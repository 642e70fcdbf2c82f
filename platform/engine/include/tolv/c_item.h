// Cache items: the resource handles of the host's cache, shared by the host, the engine library
// and the game module. The host owns every item; the others follow the lock and reference rules.
#pragma once

#include "tolv/types.h"

struct c_item_t;
struct ci_manager_t;

// Flag bits of c_item_t::flags.
constexpr u32 ci_in_mru = 0x1;       // the item lives in the cache's most-recently-used list
constexpr u32 ci_held = 0x2;         // the item is held outside that list
constexpr u32 ci_resident = 0x4;     // the item's data is loaded
constexpr u32 ci_from_file = 0x10;   // the data was loaded from the file the item names
constexpr u32 ci_anonymous = 0x1000; // an anonymous child item (no file behind it)

using ci_load_fn = i32 (*)(c_item_t* item);                  // non-zero on success
using ci_item_fn = void (*)(c_item_t* item);
using ci_move_fn = void (*)(c_item_t* item, void* new_data); // the data moves to new_data
// A loader claims a path by returning a new item for it (one reference held), or null.
using ci_loader_fn = c_item_t* (*)(void* reserved, ci_manager_t* manager, const char* path);
// A folder map asks its maker for each item it creates below the folder.
using ci_maker_fn = c_item_t* (*)(void* owner, void* reserved, const char* name);

// Resource type record: nine words, completed once by ci_makeup_ops before any item uses it.
struct ci_ops_t {
    ci_load_fn mem_load;  // 0: loads the item's data; non-zero on success
    ci_load_fn hw_load;   // 1: unused by the game's types
    ci_item_fn mem_free;  // 2: frees the item's data (null: the cache frees data it allocated)
    ci_move_fn mem_move;  // 3: relocation when the cache compacts; our cache never relocates
    ci_item_fn hw_free;   // 4: unused by the game's types
    ci_item_fn spare;     // 5: unused
    ci_item_fn remove;    // 6: called once when the item leaves the cache
    intptr_t kind;        // 7: passed by the owner of the type, kept as given
    intptr_t order;       // 8: passed by the owner of the type, kept as given
};

// The cache manager: the frame stamp advances once per host frame.
struct ci_manager_t {
    u16 frame;            // current frame stamp (wraps)
};

struct c_item_t {
    u32 flags;                 // ci_* bits above
    void* data;                // the loaded object; valid while locked
    ci_manager_t* manager;     // borrowed; the host's cache
    const ci_ops_t* ops;       // the item's type record; entry 0 loads the item
    uintptr_t owner;           // while non-zero the item is not handed back to the MRU list
    u32 locks;                 // lock count
    u32* ext_locks;            // optional external counter that follows the lock count
    u16 frame;                 // frame in which the item last moved to the front of the MRU list
    size_t size;               // data size in bytes
    c_item_t* parent;          // parent item, or null
    c_item_t* first_child;     // first child item, or null
    c_item_t* next_sibling;    // next child of the same parent
    i32 refs;                  // reference count; the item is removed when it reaches 0
    char* name;                // the path the item was mapped by; owned by the host
    uintptr_t user;            // the type owner's word (for example the owning entity)
    // Host bookkeeping below: the MRU list and the cache's item list.
    c_item_t* mru_prev;
    c_item_t* mru_next;
    c_item_t* all_prev;
    c_item_t* all_next;
    u32 map_flags;             // the flags of the mm_map call that created the item
    bool data_from_cache;      // data allocated by the cache (ci_alloc_mem_fix, mm_alloc_mem)
};
