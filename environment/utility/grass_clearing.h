// Something that keeps grass away from discs around it: the animals of the AI environment and a
// dead hunter. The grass finds it on the entity of a bridge slot and asks it, while a block of
// ground is built, for its discs inside the block's box.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

class grass_clearing_t {
public:
    // Writes at most capacity discs {centre x, y, z, radius} (world units) of the box min-max
    // into out. Returns the number written, or its negative when more were found than fit.
    virtual i32 grass_discs(const vec3& min, const vec3& max, vec4* out, i32 capacity) const = 0;

protected:
    ~grass_clearing_t() = default;   // never destroyed through the interface
};
