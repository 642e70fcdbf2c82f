// Registration of the engine-level world classes, all ahead of the game's classes, in this
// order: "world.map", the sound emitter and the three decal classes, "world.sky", the box helper
// and the particle wrapper.
#pragma once

#include "tolv/types.h"

// Registers every engine-level world class; false when the engine refuses one (each refusal is
// reported by the engine). world_classes_unregister must run before the module is unloaded.
[[nodiscard]] bool world_classes_register();
void world_classes_unregister();
// How many classes world_classes_register registers.
i32 world_class_count();
