// Face of the world map, collision and physics: the motion, hit and filter records, the geom
// kinds other subsystems build (the geom base, the box, the bounding-volume tree builder, the
// grid geom whose cached normals a projectile's impact reads), the
// owner interface of a geom and the rigid body that drives one, the primitive cursor decals
// clip against, the physics processor's entry points, the world's start-up registration and
// the class record of world classes, and the processor's class for the world process that
// embeds and steps it. Everything else in
// world/ (the map folder, the mesh geom, the processor's scratch) is its
// own; queries reach the processor only through the phys_* calls below.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"
#include "tolv/vptrlist.h"
#include "world/collision/cd_bvtree.h"
#include "world/collision/cd_filter.h"
#include "world/collision/cd_geo.h"
#include "world/collision/cd_geo_box.h"
#include "world/collision/cd_hit_list.h"
#include "world/collision/cd_prim_cursor.h"
#include "world/collision/geom_owner.h"
#include "world/collision/grid_geo.h"
#include "world/world_class.h"
#include "world/world_register.h"

class physproc;

// Where a moving geom stands: position, a spare word, orientation. 32 bytes.
struct phys_motion_t {
    vec3 position;        // world units
    u32 spare = 0;        // carried along
    quat_t orientation;   // unit rotation
};
static_assert(sizeof(phys_motion_t) == 32, "a motion state is eight words");

// Debug callbacks: 0 names a geom's owner entity, 1 picks the bodies the mover logs.
using phys_name_fn = const char* (*)(const void* owner_entity);
using phys_pick_fn = bool (*)(const void* owner_entity, const char* verbose_text);

// Registers a geom with the processor; false when it cannot be filed (reported).
[[nodiscard]] bool phys_geom_insert(physproc* p, cd_geo_t* g);
// Takes a geom out; one that was never inserted is reported and nothing changes.
bool phys_geom_remove(physproc* p, cd_geo_t* g);
// Re-files a geom after it moved.
void phys_geom_update(physproc* p, cd_geo_t* g);
// Copies the filter every query without its own uses.
void phys_set_default_filter(physproc* p, const cd_filter_t* f);
// Sets debug callback 0 (names) or 1 (the mover's log filter); null clears it.
void phys_set_callback(u8 index, phys_name_fn fn);
void phys_set_callback(u8 index, phys_pick_fn fn);
// The module-wide hit list of the last trace or motion, nearest first.
cd_hit_list_t* phys_hit_list();
// The nearest hit of any verdict along from-to, or null. Every hit up to the nearest solid one
// stays in phys_hit_list().
const cd_hit_t* phys_trace(physproc* p, const vec3* from, const vec3* to, const cd_filter_t* f, const u16* matters,
                           u32 count, u32 flag);
// 1 when nothing solid lies on from-to, 0 when something does. Records no hit.
u32 phys_line_clear(physproc* p, const vec3* from, const vec3* to, const cd_filter_t* f, const u16* matters,
                    u32 count, u32 flag);
// Appends to out every geom the sphere may touch that the filter does not skip; true when out
// is not empty afterwards.
bool phys_sphere_query(physproc* p, const vec3* centre, float radius, vptrlist_t* out, const cd_filter_t* f);
// Appends to out every geom whose bounds (as filed, with their margin) overlap the box lo-hi,
// bounds included, and that the filter does not skip; true when out is not empty afterwards.
bool phys_box_query(physproc* p, const vec3* lo, const vec3* hi, vptrlist_t* out, const cd_filter_t* f);
// True when g, placed at placement, touches nothing solid.
[[nodiscard]] bool phys_test_overlap(physproc* p, const phys_motion_t* placement, cd_geo_t* g, const cd_filter_t* f);
// Sweeps g from one state towards another; the nearest hit or null. out gets the reached state.
const cd_hit_t* phys_move_geom(physproc* p, const phys_motion_t* from, const phys_motion_t* to, cd_geo_t* g,
                               float max_advance, float max_turn, const cd_filter_t* f, phys_motion_t* out);
// The normal of the face a motion hit struck (the struck geom's primitive of the hit's second
// feature), in world terms and turned to face up: the ground a swept geom came down on. A sweep
// gives every hit the reverse of its direction as its normal, so whether that ground is level
// enough is read here; the hit's own normal where the struck primitive has no plane.
[[nodiscard]] vec3 phys_hit_ground_normal(const cd_hit_t* hit);
// Frees the module-wide hit list and the shared body pool (module unload).
void phys_module_release();

class entity_base_t;
// Sets the chunk purge of a world map entity ("world.map"): a pass every period seconds that
// unloads the chunks idle for longer. False, and nothing changed, for any other entity or a
// period that is not positive.
bool world_map_set_purge_period(entity_base_t* entity, float period);
// The box of a world map entity's collision (world units): the level's bounds. False, and the
// outputs untouched, for any other entity or a map without collision.
[[nodiscard]] bool world_map_get_bounds(const entity_base_t* entity, vec3* min, vec3* max);

// The world map entity ("world.map"): the class a second map of the level (the water) derives
// from, keeping its loading, collision and drawing, and its collision geom, which such a map
// probes itself.
#include "world/map/map_e.h"
#include "world/map/world_map_e.h"

// The collision of a model instance's visible parts, for the entities that collide as their model.
#include "world/collision/model_geo.h"

// The segment test against one geom (geom_collide_segment), for the entities that ask one geom of
// their own, such as the water area and the static model grid's users.
#include "world/physics/map_collide.h"

// The sphere geom, for the targets that sweep a ball of their own through the world.
#include "world/collision/cd_geo_sphere.h"

// The compound geom (several boxes, spheres or meshes as one shape), for the vehicles whose
// collision is more than one box.
#include "world/collision/cd_geo_compound.h"

// The rigid body that drives a geom (mass, forces, the character mover's parameters), for the
// actors and vehicles that move their geoms through the processor.
#include "world/physics/phys_body.h"

// The processor's class and its query frame, for the world process that embeds it and steps it;
// its scratch lists, hash parameters and shared state stay in world/physics/.
#include "world/physics/physproc.h"
