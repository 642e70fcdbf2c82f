// The world subsystem's part of module start-up and shutdown: the map folder's resource types
// and the .btr loader, the reference hooks through which map items keep the module loaded, and
// the draw-profiling console variable.
#pragma once

#include <cstddef>

#include "tolv/types.h"

class entity_proc_t;
struct c_item_t;
struct cvar_t;
class physproc;
struct r_proto_t;

// Reference hooks on the module's lifetime: every map item and .btr item takes one at creation
// and drops it at removal. Unset hooks do nothing (tests without a module).
using module_ref_fn = void (*)();
void module_set_item_ref_hooks(module_ref_fn take, module_ref_fn drop);
void module_item_ref();
void module_item_unref();

// Completes the map folder's type records, registers the .btr loader and "p_profile_draws".
// False when the loader cannot be registered.
[[nodiscard]] bool world_entities_register();
// Gives back every unreferenced item of the map folder's types (memory first, then the items).
void world_resources_purge();
// Unregisters the loaders registered at start-up.
void world_loaders_unregister();
// Registers the map-level world classes ("world.map", "world.sky"); false when the engine
// refuses one. world_map_classes_unregister must run before the module is unloaded. The world
// entities register theirs after these (world/entities/entities.h).
[[nodiscard]] bool world_map_classes_register();
void world_map_classes_unregister();
// How many classes world_map_classes_register registers.
i32 world_map_class_count();
// True when "p_profile_draws" is set to a value not beginning with '0'.
bool world_profile_draws();
// Registers a world console variable unless the console already knows its name. A record the
// console forgot is registered again with the host's words cleared first.
void world_cvar_register(cvar_t* var);

// How a world entity reaches the world process it runs in: the processor's physics and its
// render submission. The world process's owner sets them at start-up; an unset hook or a
// processor of another kind answers null and false.
struct world_proc_hooks_t {
    physproc* (*phys)(entity_proc_t* proc);                  // the processor's physics, or null
    bool (*queue)(entity_proc_t* proc, r_proto_t* proto);    // true when a queue took it
    void (*hold)(entity_proc_t* proc, c_item_t* item, bool on);   // the world's held item
    i32 (*serial)(entity_proc_t* proc);                      // the world's serial number, or -1
    const void* (*frame_copy)(entity_proc_t* proc, const void* source, size_t bytes);   // see world_frame_copy
};
void world_set_proc_hooks(const world_proc_hooks_t* hooks);
physproc* world_phys_of(entity_proc_t* proc);
bool world_queue_proto(entity_proc_t* proc, r_proto_t* proto);
// The serial number that keys the world's blocks in the block cache; -1 without a world.
i32 world_serial_of(entity_proc_t* proc);
// A copy of bytes of source in the world's per-frame render data (a world matrix handed to a
// queued prototype), valid until the world's next queue pass; null without a world or when
// memory is short (reported).
const void* world_frame_copy(entity_proc_t* proc, const void* source, size_t bytes);
// Makes item the world's held item (counted), or with on false lets it go.
void world_hold_item(entity_proc_t* proc, c_item_t* item, bool on);
