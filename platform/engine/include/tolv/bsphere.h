// A bounding sphere that grows to hold further spheres: the bounds of a group of objects, such
// as a cell of placed models, kept as one centre and radius.
#pragma once

#include <cmath>

#include "tolv/types.h"
#include "tolv/vmath.h"

struct bsphere_t {
    vec3 centre;        // world units
    f32 radius = 0.0f;  // world units [>= 0]

    // Makes this the sphere itself.
    void set(const vec3& at, f32 r)
    {
        centre = at;
        radius = r > 0.0f ? r : 0.0f;
    }

    // Grows to the smallest sphere that holds both this one and the sphere (at, r); nothing
    // changes when that sphere lies inside already. A sphere holding this one replaces it.
    void resize(const vec3& at, f32 r)
    {
        if (!(r > 0.0f)) r = 0.0f;
        const vec3 d = at - centre;
        const f32 dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (dist + r <= radius) return;
        if (dist + radius <= r) {
            set(at, r);
            return;
        }
        const f32 grown = 0.5f * (dist + radius + r);
        centre = centre + d * ((grown - radius) / dist);
        radius = grown;
    }
};
