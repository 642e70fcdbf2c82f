// How the level controller puts the avatar down at its start: the avatar (actors/) implements
// it, so that the rules never include the actors. An avatar without it only takes the position
// and angles.
#pragma once

#include "tolv/vmath.h"

class avatar_placement_t {
public:
    // Stands the avatar (its collision body with it) on the ground below point, facing angles
    // (pitch, yaw, roll in degrees).
    virtual void place_avatar(const vec3& point, const vec3& angles) = 0;

protected:
    ~avatar_placement_t() = default;   // never deleted through the interface
};
