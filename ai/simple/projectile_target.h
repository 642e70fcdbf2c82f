// Everything a projectile can hit apart from the world's geometry (animals, range targets, the
// ambient animals): the shootables manager keeps a list of them and the projectile tests them
// through these four operations. The defaults answer no hit, do nothing and stand at the origin.
#pragma once

#include "ai/simple/part_hit.h"
#include "tolv/vmath.h"

class projectile_t;

class projectile_target_t {
public:
    // Whether the segment from-to touches the target; on a touch the contact goes to hit and the
    // touch point (world units) to point. May leave side effects such as a hit marker.
    virtual bool ray_test(const vec3* from, const vec3* to, part_hit_t* hit, vec3* point);
    // The same test without side effects; false while the target refuses hits (a dead animal).
    virtual bool ray_test_quiet(const vec3* from, const vec3* to, projectile_t* projectile, vec3* point);
    // The projectile struck: hit is the contact ray_test gave for the segment from-to, point
    // where it touched (world units).
    virtual void projectile_hit(const part_hit_t* hit, projectile_t* projectile, const vec3* from, const vec3* to,
                                const vec3* point);
    // Where the target stands (world units), for a camera that follows the shot to it.
    virtual void get_target_position(vec3* out);

protected:
    ~projectile_target_t() = default;   // never deleted through the interface
};

inline bool projectile_target_t::ray_test(const vec3*, const vec3*, part_hit_t*, vec3*) { return false; }
inline bool projectile_target_t::ray_test_quiet(const vec3*, const vec3*, projectile_t*, vec3*) { return false; }
inline void projectile_target_t::projectile_hit(const part_hit_t*, projectile_t*, const vec3*, const vec3*,
                                                const vec3*)
{
}
inline void projectile_target_t::get_target_position(vec3* out) { *out = vec3(0.0f, 0.0f, 0.0f); }
