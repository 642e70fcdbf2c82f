// The world subsystem's part of module start-up and shutdown: the map folder's resource types
// and the .btr loader, the map-level world classes, and the draw-profiling console variable.
// Map items keep the module loaded through its lifetime process (module/base/lifetime.h).
#pragma once

#include "tolv/types.h"

struct ci_ops_t;
struct entity_reg_t;
struct cvar_t;

// Completes the map folder's type records, registers the .btr loader and "p_profile_draws".
// False when the loader cannot be registered.
[[nodiscard]] bool world_entities_register();
// Gives back every unreferenced item of the map folder's types, then of the types added below,
// in the order added (memory first, then the items, type by type).
void world_resources_purge();
constexpr u32 world_purge_type_limit = 4;   // types of other folders the purge takes in
// Adds a resource type of a folder above the world to the purge (the .pba loader adds its file
// and behaviour-code types when it registers); the record is borrowed and must outlive its
// removal. A type already there is kept once; false with a message when the list is full.
bool world_purge_type_add(const ci_ops_t* ops);
void world_purge_type_remove(const ci_ops_t* ops);
// Unregisters the loaders registered at start-up.
void world_loaders_unregister();
// The records of the map-level world classes: 0 "world.map", 1 "world.sky"; null past them.
// The world entities register them among theirs (world/entities/world_classes.h).
const entity_reg_t* world_map_class_reg(i32 index);
// How many map-level world classes there are.
i32 world_map_class_count();
// True when "p_profile_draws" is set to a value not beginning with '0'.
bool world_profile_draws();
// Registers a world console variable unless the console already knows its name. A record the
// console forgot is registered again with the host's words cleared first.
void world_cvar_register(cvar_t* var);
