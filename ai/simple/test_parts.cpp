/*
 * Intersects the segment with each triangle of the listed parts, writes one contact per accepted
 * crossing, then sorts the contacts. Geometry and weights stay in the model frame; scale enters
 * only the sort key. Sorting follows the scan, so a buffer that fills up holds the first crossings
 * found, not necessarily the nearest.
 */
#include "ai/simple/test_parts.h"

#include <cmath>

#include "module/base/host_table.h"
#include "tolv/psm_types.h"

namespace {

vec3 scaled(const vec3& v, const vec3& scale) { return vec3(v.x * scale.x, v.y * scale.y, v.z * scale.z); }

// Barycentric weights (of b and c) of a point in the triangle's plane.
void barycentric(const vec3& a, const vec3& b, const vec3& c, const vec3& p, f32* wb, f32* wc)
{
    // Solves d = wb * e1 + wc * e2 through dot products. With a (0,0,0), b (2,0,0), c (0,2,0) and
    // p (1,0.5,0), det is 16, wb 0.5 and wc 0.25, which leaves 0.25 for a.
    const vec3 e1 = b - a;
    const vec3 e2 = c - a;
    const vec3 d = p - a;
    const f32 d11 = e1.dot(e1);
    const f32 d12 = e1.dot(e2);
    const f32 d22 = e2.dot(e2);
    const f32 det = d11 * d22 - d12 * d12;
    // Collinear corners give a zero determinant; the negated test catches NaN too. Zero weights
    // put the point on a.
    if (!(std::fabs(det) > 0.0f)) {
        *wb = *wc = 0.0f;
        return;
    }
    *wb = (d22 * d.dot(e1) - d12 * d.dot(e2)) / det;
    *wc = (d11 * d.dot(e2) - d12 * d.dot(e1)) / det;
}

// Insertion sort by key: the buffer holds a few dozen records at most.
void sort_by_key(part_hit_t* records, u32 count)
{
    for (u32 i = 1; i < count; ++i) {
        const part_hit_t moving = records[i];
        u32 j = i;
        // The strict comparison keeps records of equal key in scan order.
        for (; j > 0 && records[j - 1].key > moving.key; --j) records[j] = records[j - 1];
        records[j] = moving;
    }
}

}  // namespace

bool test_parts(psm_t* psm, const vec3& start, const vec3& end, const vec3& scale, const i32* parts, u32 part_count,
                u32 capacity, u32* count, part_hit_t* out)
{
    *count = 0;
    if (!psm || !parts || !out || capacity == 0) return false;
    vec3 direction = end - start;
    // A segment without length has no direction for the grazing test below.
    if (!(direction.normalize() > 0.0f)) return false;
    const vec3 scaled_start = scaled(start, scale);
    u32 n = 0;
    for (u32 i = 0; i < part_count && n < capacity; ++i) {
        if (parts[i] < 0 || static_cast<u32>(parts[i]) >= psm->part_count) continue;
        const u32 p = static_cast<u32>(parts[i]);
        // Must come before current is read, or the test would use the part's earlier shape.
        if (psm->parts[p].flags & psm_part_deformed) (void)host->psm_update_gdata(psm, p);
        const psm_part_t& part = psm->parts[p];
        const vec3* corners = part.current ? part.current : part.corners;
        if (!corners || !part.indices) continue;
        // An incomplete last triple is ignored: 7 indices give triangles at 0 and 3 only.
        for (u32 t = 0; t + 2 < part.index_count && n < capacity; t += 3) {
            const u32 ia = part.indices[t], ib = part.indices[t + 1], ic = part.indices[t + 2];
            if (ia >= part.vertex_count || ib >= part.vertex_count || ic >= part.vertex_count) continue;
            const vec3& a = corners[ia];
            const vec3& b = corners[ib];
            const vec3& c = corners[ic];
            vec3 crossing;
            f32 fraction = 0.0f;
            if (!compute_triangle_intersection(a, b, c, start, end, &crossing, &fraction)) continue;
            vec4 plane;
            // A model's triangles run clockwise seen from outside, as the map's do: the plane
            // through a, c, b faces out of the body.
            if (!points_compute_equation(a, c, b, &plane, test_parts_plane_tolerance)) continue;
            const vec3 normal(plane.x, plane.y, plane.z);
            // The absolute value treats entering and leaving crossings alike; the limit of 0.05
            // drops segments within about 3 degrees of the plane.
            if (std::fabs(normal.dot(direction)) < test_parts_grazing) continue;
            part_hit_t& r = out[n++];
            // Clears what the caller's buffer held, so uv stays zero for a part without texture
            // coordinates.
            r = part_hit_t{};
            r.part = p;
            r.vertex[0] = ia;
            r.vertex[1] = ib;
            r.vertex[2] = ic;
            f32 wb = 0.0f, wc = 0.0f;
            barycentric(a, b, c, crossing, &wb, &wc);
            r.uv2[0] = wb;
            r.uv2[1] = wc;
            if (part.uvs) {
                const f32 wa = 1.0f - wb - wc;
                r.uv[0] = wa * part.uvs[2 * ia] + wb * part.uvs[2 * ib] + wc * part.uvs[2 * ic];
                r.uv[1] = wa * part.uvs[2 * ia + 1] + wb * part.uvs[2 * ib + 1] + wc * part.uvs[2 * ic + 1];
            }
            const vec3 centroid = (a + b + c) * (1.0f / 3.0f);
            r.reference_sq = (crossing - centroid).length_sq();
            r.point = crossing;
            r.normal = normal;
            r.material = static_cast<u16>(part.material < 0 ? 0 : part.material);
            // Both ends are scaled before subtracting: start x 1, crossing x 4 and scale 2 give (8
            // - 2) squared, 36.
            r.key = (scaled(crossing, scale) - scaled_start).length_sq();
            r.entry = point_right(start, plane) ? 1 : 0;   // the start lies on the front side
            r.fraction = fraction;
        }
    }
    sort_by_key(out, n);
    *count = n;
    return n > 0;
}
