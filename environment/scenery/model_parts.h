// What the servers of placed models read of a model file and its parts: the variant a
// definition's "lod" value names, the half extents of the parts and the footprint of the shadow.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "module/base/host_table.h"
#include "tolv/psm_types.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;

// The variant index a "lod" value names: its number when it is one (0 to 63), else the variant
// of that name in the model; -1 when there is none.
inline i32 model_variant_index(c_item_t* psx, const char* text)
{
    if (!psx || !text || !text[0]) return -1;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end != text && *end == '\0') return n >= 0 && n < 64 ? static_cast<i32>(n) : -1;
    return host->psx_variant2idx(psx, text);
}

// Per axis the larger of |min| and |max| of the box of every part's bounding sphere (centre
// +/- radius), about the model's origin; zero for a model without parts.
inline vec3 model_half_extents(const psm_t* psm)
{
    if (psm->part_count == 0) return vec3(0.0f, 0.0f, 0.0f);
    vec3 lo(3.37e38f, 3.37e38f, 3.37e38f);
    vec3 hi(-3.37e38f, -3.37e38f, -3.37e38f);
    for (u32 p = 0; p < psm->part_count; ++p) {
        const vec4& s = psm->parts[p].bsphere;
        lo = vec3::min(lo, vec3(s.x - s.w, s.y - s.w, s.z - s.w));
        hi = vec3::max(hi, vec3(s.x + s.w, s.y + s.w, s.z + s.w));
    }
    return vec3(std::max(std::fabs(lo.x), std::fabs(hi.x)), std::max(std::fabs(lo.y), std::fabs(hi.y)),
                std::max(std::fabs(lo.z), std::fabs(hi.z)));
}

// The footprint of a model's shadow from the box of its visible parts' vertices: the width
// along x and the depth along z for a shadow centred under it, else along y (the height, cast
// away from the sun); both rounded. False, and nothing written, without a visible vertex.
inline bool model_footprint(const psm_t* psm, bool centered, i32* width, i32* depth)
{
    vec3 lo(3.37e38f, 3.37e38f, 3.37e38f);
    vec3 hi(-3.37e38f, -3.37e38f, -3.37e38f);
    bool any = false;
    for (u32 p = 0; p < psm->part_count; ++p) {
        if (!psm->part_visible || !psm->part_visible[p]) continue;
        const psm_part_t& part = psm->parts[p];
        for (u32 v = 0; v < part.vertex_count; ++v) {
            lo = vec3::min(lo, part.corners[v]);
            hi = vec3::max(hi, part.corners[v]);
            any = true;
        }
    }
    if (!any) return false;
    *width = static_cast<i32>(std::lround(hi.x - lo.x));
    *depth = static_cast<i32>(std::lround(centered ? hi.z - lo.z : hi.y - lo.y));
    return true;
}
