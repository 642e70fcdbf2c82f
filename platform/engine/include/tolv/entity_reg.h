// The class registry of entities: every class that can be created by name (from scripts, maps
// and code) is registered once with its record, and instances are made through that record.
#pragma once

#include "tolv/types.h"

class entity_base_t;

// What a class record's create and destroy functions look like.
using entity_create_fn = entity_base_t* (*)(void* place);
using entity_destroy_fn = void (*)(entity_base_t* instance, i32 in_place);

// Registration record of one class. The records are the registering module's constant data;
// the registry keeps pointers to them, so a record must stay in place until it is unregistered.
struct entity_reg_t {
    const char* name;                 // dotted class name, "actors.hunter"; compared without case
    u32 flag;                         // 0 or 1 as the class gives it; kept, not interpreted
    u32 second_size;                  // a second form of the class (size, create, destroy);
    entity_create_fn second_create;   //   kept as given and not used by this engine: instances
    entity_destroy_fn second_destroy; //   are always made with the fields below
    u32 size;                         // bytes of one instance
    entity_create_fn create;          // create(place): constructs in place, or allocates when
                                      //   place is null; null when that fails
    entity_destroy_fn destroy;        // destroy(instance, in_place): runs the destructor and,
                                      //   unless in_place, frees the memory
};

// Adds a class. Refused with a message: a record without name, create or destroy function, a
// name already registered (compared without regard to case; the first record stays), and a
// class beyond the 1,024 the registry holds.
[[nodiscard]] TOLV_API bool entity_register(const entity_reg_t* record);
// Forgets a class; a module calls it for each of its records before it is unloaded, since the
// registry keeps pointers into the module. False when the record is not registered.
TOLV_API bool entity_unregister(const entity_reg_t* record);
// Forgets every class (the host's reset between runs).
TOLV_API void entity_unregister_all();
// The record registered under a name (without regard to case), or null.
TOLV_API const entity_reg_t* entity_find_class(const char* name);
// Number of registered classes.
TOLV_API i32 entity_class_count();
// The record registered index-th (0 first, in registration order), or null past the end.
TOLV_API const entity_reg_t* entity_class_at(i32 index);
