// Face of the world map, collision and physics: the motion, hit and filter records, the geom
// kinds other subsystems build, the owner interface of a geom and the physics processor's entry
// points. Everything else in world/ is its own.
#pragma once

#include "world/cd_bvtree.h"
#include "world/cd_filter.h"
#include "world/cd_geo.h"
#include "world/cd_geo_box.h"
#include "world/cd_hit_list.h"
#include "world/geom_owner.h"
#include "world/physproc.h"
#include "world/world_register.h"
