// Face of the world entities, the engine-level classes levels place on top of the world runtime
// and the renderer (sound emitters, decal entities and placers, the box helper, the particle
// wrapper): their class registration. The classes themselves are created by name through the
// engine's class registry; everything else in world/entities/ is its own. The placed-entity
// base (a spatial entity owning one collision geom) is shown too: the actors and the servers and
// models of the environment derive from it.
#pragma once

#include "world/entities/placed_entity.h"
#include "world/entities/world_classes.h"
