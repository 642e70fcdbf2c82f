// Face of the world entities, the engine-level classes levels place on top of the world runtime
// and the renderer (sound emitters, decal entities and placers, the box helper, the particle
// wrapper): their class registration. The classes themselves are created by name through the
// engine's class registry; everything in world/entities/ is its own.
#pragma once

#include "world/entities/world_classes.h"
