// A list of named definition objects in file order: what a .def file holds and what every
// definition object holds below itself. Names compare without regard to case and keep their case.
#pragma once

#include "tolv/engine_alloc.h"
#include "tolv/types.h"

class def_obj_t;

constexpr i32 def_max_depth = 32;   // deepest nesting of objects in a text, and longest base chain

// A list of definition objects. Objects are reached by dotted paths ("species.deer.male"); an
// indexed object is an object whose name is the base name followed by the index in at least two
// decimal digits ("tier" index 3 is the object "tier03").
class TOLV_API def_pool_t {
public:
    tolv_vector<def_obj_t*> objects;       // child objects in file order; owned
    def_pool_t* parent = nullptr;          // the pool that holds this one as an object; null for a root; borrowed
    tolv_vector<def_pool_t*> extdefs;      // external definitions searched for bases; owned
    tolv_vector<tolv_string> extdef_paths; // VFS paths of extdefs, in the same order

    def_pool_t() = default;
    virtual ~def_pool_t();
    def_pool_t(const def_pool_t&) = delete;
    def_pool_t& operator=(const def_pool_t&) = delete;

    // Pools and objects live in the host's memory; new gives null when the host has none.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}

    i32 count() const { return static_cast<i32>(objects.size()); }
    def_obj_t* get(i32 i) const { return i >= 0 && i < count() ? objects[static_cast<size_t>(i)] : nullptr; }

    // The object at a dotted path below this pool; index (>= 0) applies to the last part. With
    // create, missing parts are made and added (null when the host has no memory, reported). The
    // first of several objects of one name wins.
    def_obj_t* find(const char* path, i32 index = -1, bool create = false);
    const def_obj_t* find(const char* path, i32 index = -1) const;

    // A new object not yet in any pool (the caller adds it or deletes it); with an index >= 0 the
    // name is the base name followed by the index ("%s%02d"). Null when the host has no memory
    // (reported).
    static def_obj_t* new_object(const char* name, i32 index = -1);
    // Appends an object and takes it over. An object already in a pool is refused (false), and so
    // is any object when the host has no memory (reported); a refused object stays the caller's.
    [[nodiscard]] bool add_object(def_obj_t* object);
    // Takes an object out of this pool and destroys it; false when it is not a child of this pool.
    bool remove_object(def_obj_t* object);
    bool remove_object(const char* path, i32 index = -1);
    // Destroys every object (and, for a definition object, every key); external definitions stay.
    virtual void clear();

    // Clones every object of this pool that is based on the class (directly or through its bases)
    // into out, in pool order. With resolve, the clones carry the inherited keys as their own, so
    // they read the same in a pool that lacks the base objects. Returns the number cloned; a copy
    // the host has no memory for ends the listing (reported).
    i32 list_by_class(const char* class_name, def_pool_t* out, bool resolve = true) const;
    // Clones every object of this pool into out with inherited keys resolved; returns the number.
    i32 list_to(def_pool_t* out) const;

    // Reads a definition file through the VFS as external definitions: objects of this pool (and
    // of its objects) may name its objects as bases. False, with a message, when it cannot be read.
    bool add_extdefs(const char* path);

    // Appends the objects of a definition text (docs/formats/def.md). The name (usually the file
    // name) is used in messages only. A damaged text is reported with its line and leaves the pool
    // as it was (false). A negative length reads up to the terminating zero.
    // no_memory, when given, tells a failed allocation (true) from a damaged text (false).
    [[nodiscard]] bool read_from(const char* text, i32 length, const char* name, bool* no_memory = nullptr);
    // Writes the objects as definition text to a VFS file, indented by depth levels; count limits
    // the number of objects written (-1 all). False, with a message, when a write fails.
    bool write_to(i32 file, i32 depth = 0, i32 count = -1) const;
    // The same text into a caller's buffer: writes at most capacity - 1 bytes and a terminating
    // zero, and returns the length of the whole text (larger than capacity - 1 when it was cut).
    i32 write_to_mem(char* buffer, i32 capacity, i32 depth = 0, i32 count = -1) const;

    // The pool at the top of the parent chain.
    const def_pool_t* root() const;
    // The object a base name refers to: a dotted path (a leading "/" is ignored) looked up from the
    // root pool, then in the external definitions of this pool and of every pool above it.
    const def_obj_t* resolve_base(const char* base_name) const;
};
