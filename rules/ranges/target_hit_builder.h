// How the range makes the hit records its targets keep: the contact and point of the touch, the
// turn from the struck surface onto the flight direction, and either the projectile that stays
// in the target or the spin of the bullet hole.
#pragma once

#include "ai/ai.h"
#include "rules/targets/target_hit.h"
#include "tolv/vmath.h"

struct c_item_t;
class projectile_t;

// Fills out from a part contact of the model instance (whose collision information the plug-in
// brings up to date first). a and b are the segment's ends in the model frame, b before a along
// the flight, so a - b is the flight direction; point is the touch in the world. A projectile
// that stays in the target gives its impact bit, any other shot a bullet hole spun by the
// host's random source (degrees in [0, 360)).
void build_target_hit(c_item_t* model, projectile_t* projectile, const part_hit_t* contact, const vec3* a,
                      const vec3* b, const vec3* point, target_hit_t* out);

// Brings the collision information the kept contacts refer to up to date for the model instance,
// after the target moved.
void refresh_target_hits(c_item_t* model);
