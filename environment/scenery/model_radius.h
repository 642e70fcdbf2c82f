// The bounding radius of a model around its origin: the box of every part's bounding sphere,
// scaled per axis, reached at its farthest corner.
#pragma once

#include "tolv/psm_types.h"
#include "tolv/vmath.h"

// The radius for the model's parts at a scale; fallback for a model without parts.
f32 model_bounding_radius(const psm_t* psm, const vec3& scale, f32 fallback);
