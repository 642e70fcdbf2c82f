// Setting a vehicle down beside the hunter when the level starts: a ring of 18 candidate spots
// 250 units out, 20 degrees apart from a starting yaw, each found by sweeping the vehicle's
// geom down onto the ground. The quad bike and the horse share it.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

class cd_geo_t;
class entity_t;
class physproc;
struct cd_hit_t;

constexpr f32 vehicle_drop_distance = 250.0f;      // world units from the hunter
constexpr f32 vehicle_drop_rise = 100.0f;          // sweep start above the hunter's height
constexpr f32 vehicle_drop_depth = 500.0f;         // sweep length, downward
constexpr f32 vehicle_drop_advance = 25.0f;        // world units per sweep test
constexpr u32 vehicle_drop_filter_mode = 7;        // cd_filter_by_mode mode of the sweep
constexpr f32 vehicle_drop_min_normal_y = 0.7f;    // steeper ground is refused
constexpr f32 vehicle_drop_lift = 7.5000005f;      // the vehicle stands this far above the hit
constexpr i32 vehicle_drop_tries = 18;             // candidate spots around the ring
constexpr f32 vehicle_drop_step = 20.0f;           // degrees between candidates
constexpr f32 vehicle_room_floor = 30.0f;          // the room test's column: from this far above the hit
constexpr f32 vehicle_room_height = 170.0f;        // and this tall, over the vehicle's footprint
constexpr f32 vehicle_clearance = 50.0f;           // kept between a vehicle's shape and another
                                                   //   entity's: room for the hunter (45 wide)

// Where a vehicle is set down: position and heading.
struct vehicle_spot_t {
    vec3 position;   // world units, vehicle_drop_lift above the ground hit
    f32 yaw = 0.0f;  // degrees about +y, in [0, 360)
};

// Whether ground struck by the drop sweep may carry a vehicle: the surface faces up more than
// vehicle_drop_min_normal_y, and its owner entity is a placed collidable (parent type 256)
// whose user type is 64 alone. Ground without an owner entity (the map's terrain, which is
// neither water nor an entity of another kind) carries a vehicle, as owner-less ground takes
// a projectile's impact effects.
[[nodiscard]] bool vehicle_ground_accepts(const cd_hit_t* hit);

// Tries the ring of spots around hunter from yaw on (degrees): true with the first accepted
// spot in out, false when none of the 18 is. A spot is accepted when its ground carries a
// vehicle, the column over the vehicle's turned footprint above it is free of what the drop
// lands on (a tree's collision, a rock, a roof: the sweep does not see what it starts inside,
// and a vehicle set down in a trunk could neither be driven nor left), and the vehicle's whole
// shape standing there, as it is turned, keeps vehicle_clearance from every other entity's
// (the vehicle set down before it, the hunter, an animal, a placed blind) all round: to either
// side, ahead, behind and across each corner. geom is swept as it is shaped and turned; the
// processor's own copy of it is not touched. The geom's owner entity is the vehicle.
[[nodiscard]] bool vehicle_find_spot(physproc* proc, cd_geo_t* geom, const vec3* hunter, f32 yaw,
                                     vehicle_spot_t* out);

// The vehicles' placing at init: a random starting yaw (host sys_rand), the ring search, and
// on success the geom moved to the spot (position, yaw turn, matrices). On failure the vehicle
// reports "cannot drop <class_name>" as an entity error and the geom is left where it was.
[[nodiscard]] bool vehicle_place(entity_t* vehicle, const char* class_name, physproc* proc, cd_geo_t* geom,
                                 const vec3* hunter, vehicle_spot_t* out);
