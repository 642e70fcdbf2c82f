// The module's entity classes as the engine knows them: one constant registration record per
// class in registration order, the create and destroy functions the records share in form, the
// references that instances and module items hold on the lifetime process, and the registration
// at start.
#pragma once

#include "tolv/entity_reg.h"

constexpr i32 game_entity_class_count = 132;

// The module's records in registration order. The engine keeps pointers to them, so they leave
// the engine's registry before the module is unloaded (entity_registry_unregister).
extern const entity_reg_t game_entity_regs[game_entity_class_count];

// Registration at start, in this order: hands the item reference hooks to the world's item
// bookkeeping, registers the engine-level world classes, map resource types and loaders, then
// every record of game_entity_regs, then the render queues, shader library, water-noise texture
// and shader instances. Returns the number of game_entity_regs records the engine took; the
// engine reports each one it refuses (a name already registered).
i32 entity_registry_register();
// Takes every record of game_entity_regs out of the engine's registry; one that is not
// registered is skipped. Runs before the module is unloaded.
void entity_registry_unregister();
// Takes the loaders registered at start (the map folder's .btr loader and the .pba loader) out
// of the host's cache. Runs before the module is unloaded.
void entity_registry_unregister_loaders();

// The destroy function of every record: runs the instance's virtual destructor and, unless
// in_place, gives its memory back to the host; then drops the instance's reference on the
// lifetime process. A null instance only drops the reference.
void entity_destroy_shared(entity_base_t* instance, i32 in_place);

