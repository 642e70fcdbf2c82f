// What the scope's range finder asks of the level's projectile targets: where a segment first
// touches one of them. The shootables manager implements it; the scope finds it on the entity
// of the bridge's shootables slot, the one place it is looked up.
#pragma once

#include "tolv/vmath.h"

class range_targets_t {
public:
    range_targets_t(const range_targets_t&) = delete;
    range_targets_t& operator=(const range_targets_t&) = delete;

    // The touch point nearest to from of the targets the segment from-to touches (world units);
    // false, point untouched, when it touches none.
    virtual bool nearest_target(const vec3& from, const vec3& to, vec3* point) const = 0;

protected:
    range_targets_t() = default;
    ~range_targets_t() = default;   // the manager is destroyed as the entity it is
};
