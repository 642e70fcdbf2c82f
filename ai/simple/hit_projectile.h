// The projectile as a struck animal reads it: where it was launched, how many pellets share the
// shot, the model it leaves stuck in the body, its energy where it strikes and the two factors
// that scale the body parts' absorption and damage. The projectile implements it; a target
// reaches it from the projectile it is handed through hit_projectile_of.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

class projectile_t;

class hit_projectile_t {
public:
    hit_projectile_t(const hit_projectile_t&) = delete;
    hit_projectile_t& operator=(const hit_projectile_t&) = delete;

    // Where the shot left the weapon, world units.
    virtual vec3 launch_point() const = 0;
    // Pellets of the shot, at least 1; each pellet counts 1 / count of a hit.
    virtual u32 shot_pellets() const = 0;
    // The impact bit of the model the projectile leaves stuck in the body, -1 for none.
    virtual i32 stuck_model() const = 0;
    // The pellet's energy near a world point, interpolated along its last step.
    virtual f32 energy_at(const vec3& point) const = 0;
    // Multiplies a body part's entrance and exit absorption (0.04 arrows, 1.0 bullets).
    virtual f32 absorption_factor() const = 0;
    // Multiplies a body part's entrance, exit and travel damage (3.0 arrows, 1.0 bullets).
    virtual f32 damage_factor() const = 0;

protected:
    hit_projectile_t() = default;
    ~hit_projectile_t() = default;   // the projectile is destroyed as the entity it is
};

// The reading of a projectile a target is handed, or null for null. The projectile's own folder
// defines it, since only there is the projectile's class known.
hit_projectile_t* hit_projectile_of(projectile_t* projectile);
