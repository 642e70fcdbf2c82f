/*
 * Cuts polygons against axis planes by testing each corner's side and adding interpolated
 * crossings. Results are gathered apart and copied back only when they fit, so an answer of 0
 * leaves the points untouched.
 */
#include "world/collision/cd_clip.h"

vec3 cd_clip_segment_plane(const vec3* a, const vec3* b, u32 axis, float value)
{
    const int k = static_cast<int>(axis > 2 ? 2 : axis);
    const vec3& lo = (*a)[k] <= (*b)[k] ? *a : *b;
    const vec3& hi = (*a)[k] <= (*b)[k] ? *b : *a;
    const float span = hi[k] - lo[k];
    if (!(span > 0.0f)) return lo;
    // With coordinates 2 and 6 and value 3 the fraction is 0.25.
    vec3 p = lo + (hi - lo) * ((value - lo[k]) / span);
    // Interpolation may round; storing the exact value makes a later test against this plane
    // answer 0.
    p[k] = value;
    return p;
}

u32 cd_clip_polygon_axis(u32 axis, float value, u32 side, u32 count, vec3* points, u32 room, bool* clipped)
{
    if (count < 3 || count > cd_clip_max_points) return 0;
    const int k = static_cast<int>(axis > 2 ? 2 : axis);
    // +1 above (kept by side 0), -1 below (kept by side 1), 0 on the plane.
    auto where = [&](const vec3& p) {
        const float d = side == 0 ? p[k] - value : value - p[k];
        return d > 0.0f ? 1 : (d < 0.0f ? -1 : 0);
    };
    vec3 out[cd_clip_max_points * 2];
    u32 n = 0;
    bool cut = false;
    const u32 limit = room < cd_clip_max_points ? room : cd_clip_max_points;
    for (u32 i = 0; i < count; ++i) {
        const vec3& cur = points[i];
        const vec3& next = points[(i + 1) % count];
        const int wc = where(cur), wn = where(next);
        if (wc >= 0) out[n++] = cur;
        else cut = true;
        // Only strictly opposite sides cross: a corner on the plane gives 0 and was already kept,
        // so it is not doubled.
        if (wc * wn < 0) out[n++] = cd_clip_segment_plane(&cur, &next, axis, value);
    }
    if (clipped && cut) *clipped = true;
    if (n < 3 || n > limit) return 0;
    for (u32 i = 0; i < n; ++i) points[i] = out[i];
    return n;
}
