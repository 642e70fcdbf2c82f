/*
 * Merges the parts' bounding spheres into one box and measures from the model's origin to its
 * farthest corner.
 */
#include "environment/scenery/model_radius.h"

#include <algorithm>
#include <cmath>

f32 model_bounding_radius(const psm_t* psm, const vec3& scale, f32 fallback)
{
    if (!psm || psm->part_count == 0) return fallback;
    vec3 lo(3.37e38f, 3.37e38f, 3.37e38f), hi(-3.37e38f, -3.37e38f, -3.37e38f);
    for (u32 p = 0; p < psm->part_count; ++p) {
        const vec4& s = psm->parts[p].bsphere;
        const vec3 centre(s.x, s.y, s.z), reach(s.w, s.w, s.w);
        lo = vec3::min(lo, centre - reach);
        hi = vec3::max(hi, centre + reach);
    }
    vec3 far;
    // An x range of -3 to 1 at scale 2 gives 6, from the side farther from the origin.
    for (int k = 0; k < 3; ++k) far[k] = std::max(std::fabs(lo[k]), std::fabs(hi[k])) * scale[k];
    return far.length();
}
