/*
 * Grows the grass of one square block of ground into scratch buffers. reserve has to succeed
 * first, or generate leaves the block empty. generate gathers the exclusion discs, then the ground
 * triangles tested against them, sorts these by terrain matter and passes each run of equal matter
 * to grow_run, which scatters model instances and writes one packet per grass kind. Disc radii are
 * plain while triangles are collected and squared afterwards, so those steps cannot trade places.
 * The results stay in the object until the next generate call overwrites them.
 */
#include "environment/utility/grass_gen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "environment/scenery/psm_server.h"
#include "environment/vegetation/plant_server.h"
#include "module/base/host_table.h"
#include "tolv/entity.h"
#include "tolv/psm_types.h"
#include "tolv/randomizer.h"
#include "world/world.h"

namespace {

// Low corners start at plus and high corners at minus this value, so the first point replaces
// both. A box whose low still exceeds its high has taken in no point.
constexpr f32 empty_low = 3.37e38f;          // a box grown from nothing
constexpr f32 degenerate_circle = 1e-6f;     // |determinant| below which the x-z circle is none
constexpr f32 full_turn = 360.0f;            // degrees

vec3 geom_to_world(const cd_geo_t* g, const vec3& p)
{
    // Rotation comes first; moving first would swing the position around the origin as well.
    return g->xf.orientation.rotate(p) + g->xf.position;
}

// The radius is left out, so callers compare the result with a squared radius.
f32 distance_sq(const vec4& disc, const vec3& p)
{
    const vec3 d(disc.x - p.x, disc.y - p.y, disc.z - p.z);
    return d.length_sq();
}

void grow(vec3* lo, vec3* hi, const vec3& p)
{
    *lo = vec3::min(*lo, p);
    *hi = vec3::max(*hi, p);
}

// The triangles of a geom in the box, one at a time, in world coordinates.
template <typename fn_t>
void each_triangle(const cd_geo_t* g, const vec3& lo, const vec3& hi, fn_t fn)
{
    // fn returns false to end the walk early, which the collectors do when their table is full.
    cd_prim_cursor_t cursor;
    cursor.init();
    if (cursor.begin_box(g, &lo, &hi, nullptr)) {
        cd_prim_t prim;
        // parts works both ways: it asks for data before next and tells afterwards what was
        // delivered. That is why it is tested below and set again before the following primitive.
        prim.parts = cd_part_corners | cd_part_plane | cd_part_matter;
        while (cursor.next(&prim, nullptr)) {
            if ((prim.parts & cd_part_corners) && prim.corner_count == 3) {
                const vec3 a = geom_to_world(g, *prim.corners[0]);
                const vec3 b = geom_to_world(g, *prim.corners[1]);
                const vec3 c = geom_to_world(g, *prim.corners[2]);
                // A normal is a direction, so it is rotated but not moved.
                vec3 n = g->xf.orientation.rotate(vec3(prim.plane.x, prim.plane.y, prim.plane.z));
                (void)n.normalize();
                const bool known = (prim.parts & cd_part_matter) != 0;
                // A triangle of unknown matter is passed on as a skipped one, so collect_triangles
                // drops it. The water collector does not look at the matter.
                if (!fn(a, b, c, n, known ? prim.matter : grass_skipped_matter_a)) break;
            }
            prim = cd_prim_t{};
            prim.parts = cd_part_corners | cd_part_plane | cd_part_matter;
        }
    }
    cursor.end();
}

// The instance's matrix (row vectors): scaled, turned by yaw about y, laid into the ground frame
// when aligned, then moved to p.
mat4 instance_matrix(const vec3& p, const vec3& n, bool aligned, f32 s, f32 yaw)
{
    quat_t q;
    q.set_ypr(vec3(0.0f, yaw, 0.0f));
    mat4 m;
    q.get_matrix(&m);
    // Only the 3 x 3 part is scaled, and the position is written at the end, so the instance grows
    // in place.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) m.m[r][k] *= s;
    if (aligned) {
        // Builds a frame with the ground normal as its y axis. For level ground, n = (0, 1, 0), t1
        // is (-1, 0, 0) and t2 is (0, 0, -1), a half turn about y that leaves the instance
        // upright.
        vec3 t1 = n.cross(vec3(0.0f, 0.0f, -1.0f));
        // A normal along z gives a cross product of length zero and no frame; the instance then
        // keeps its upright position.
        if (t1.normalize() > 0.0f) {
            vec3 t2 = t1.cross(n);
            (void)t2.normalize();
            mat4 frame = mat4::identity();
            const vec3 axes[3] = {t1, n, t2};
            for (int r = 0; r < 3; ++r) {
                frame.m[r][0] = axes[r].x;
                frame.m[r][1] = axes[r].y;
                frame.m[r][2] = axes[r].z;
            }
            // With row vectors the left matrix acts first: the yaw turns the model about its own y
            // axis, then the frame tilts that axis onto the normal.
            m = m * frame;
        }
    }
    m.m[3][0] = p.x;
    m.m[3][1] = p.y;
    m.m[3][2] = p.z;
    m.m[3][3] = 1.0f;
    return m;
}

}  // namespace

grass_gen_t::~grass_gen_t()
{
    // The arrays are all slices of this one allocation, so a single free releases them.
    if (block) host->mem_sys_free(block);
}

bool grass_gen_t::reserve()
{
    // Repeated calls keep the first allocation, so load_def may call this for each definition.
    if (block) return true;
    const size_t bytes = grass_max_exclusions * sizeof(vec4) + grass_max_triangles * sizeof(grass_tri_t) +
                         grass_vertex_capacity * (sizeof(vec3) + 2 * sizeof(f32)) + grass_index_capacity * sizeof(u16);
    block = host->mem_sys_alloc(bytes);
    if (!block) {
        host->error("[grass_gen_t] cannot allocate the builder's buffers (%zu bytes)", bytes);
        return false;
    }
    // The slices follow the order of the sum above and have to match it. The two-byte indices come
    // last, so they cannot push a float array off its alignment.
    auto* at = static_cast<u8*>(block);
    exclusions = reinterpret_cast<vec4*>(at);
    at += grass_max_exclusions * sizeof(vec4);
    triangles = reinterpret_cast<grass_tri_t*>(at);
    at += grass_max_triangles * sizeof(grass_tri_t);
    positions = reinterpret_cast<vec3*>(at);
    at += grass_vertex_capacity * sizeof(vec3);
    uvs = reinterpret_cast<f32*>(at);
    at += grass_vertex_capacity * 2 * sizeof(f32);
    indices = reinterpret_cast<u16*>(at);
    vertex_capacity = grass_vertex_capacity;
    index_capacity = grass_index_capacity;
    return true;
}

// The circle through the three corners seen from above. Corners (0, 0), (4, 0) and (0, 4) in x and
// z give d = 32, the centre (2, 2) and, on level ground, a radius of about 2.83. The height lies
// halfway between a and c, and the radius is the distance to a in all three dimensions.
vec4 grass_gen_t::disc_of(const vec3& a, const vec3& b, const vec3& c)
{
    const f32 d = 2.0f * (a.x * (b.z - c.z) + b.x * (c.z - a.z) + c.x * (a.z - b.z));
    vec3 centre;
    if (std::fabs(d) > degenerate_circle) {
        const f32 sa = a.x * a.x + a.z * a.z, sb = b.x * b.x + b.z * b.z, sc = c.x * c.x + c.z * c.z;
        centre.x = (sa * (b.z - c.z) + sb * (c.z - a.z) + sc * (a.z - b.z)) / d;
        centre.z = (sa * (c.x - b.x) + sb * (a.x - c.x) + sc * (b.x - a.x)) / d;
        centre.y = (a.y + c.y) * 0.5f;
        return vec4(centre.x, centre.y, centre.z, (a - centre).length());
    }
    // Seen from above, an upright or very thin triangle is a line with no usable circle. The
    // centroid with the distance to the farthest corner still covers it.
    centre = (a + b + c) * (1.0f / 3.0f);
    const f32 r = std::max({(a - centre).length(), (b - centre).length(), (c - centre).length()});
    return vec4(centre.x, centre.y, centre.z, r);
}

u32 grass_gen_t::instance_count(f32 v, f32* carry)
{
    // Also catches NaN, whose carry becomes 0 so that it does not spoil the following triangles. A
    // negative v is kept as a debt.
    if (!(v > 0.0f)) {
        *carry = std::isfinite(v) ? v : 0.0f;
        return 0;
    }
    // Takes infinity as well. The excess is dropped, or it would spill over into the next
    // triangles.
    if (!(v < static_cast<f32>(grass_max_instances))) {
        *carry = 0.0f;
        return grass_max_instances;
    }
    const f32 n = std::nearbyint(v);   // the default rounding: to nearest, halves to even
    *carry = v - n;
    return static_cast<u32>(n);
}

f32 grass_gen_t::density_factor(const char* value)
{
    // Just the first character counts, so "10" acts like "1". Null, empty and other text give the
    // normal density.
    switch (value ? value[0] : '\0') {
    case '0': return 0.0f;
    case '1': return 0.5f;
    case '3': return 2.0f;
    default: return 1.0f;
    }
}

void grass_gen_t::report(const grass_sources_t& s, u32 matter) const
{
    if (s.reporter) s.reporter->error("matter idx %d bigger than MAX_PROPS", static_cast<i32>(matter));
    else host->error("[grass_gen_t] matter idx %d bigger than MAX_PROPS", static_cast<i32>(matter));
}

void grass_gen_t::collect_exclusions(const vec3& lo, const vec3& hi, const grass_sources_t& s)
{
    // Water goes in first, so the entries below water_count are the water discs. The two kinds
    // follow different rules later and are told apart by index alone.
    if (s.water)
        each_triangle(s.water, lo, hi, [this](const vec3& a, const vec3& b, const vec3& c, const vec3&, u32) {
            if (exclusion_count >= grass_max_exclusions) return false;
            exclusions[exclusion_count++] = disc_of(a, b, c);
            return true;
        });
    water_count = exclusion_count;
    // Each source writes straight into the table's free room; a negative answer filled it.
    const auto take = [this](const auto& ask) {
        // ask gets the free end of the table and its room. With room for 10, answers of 10, -10
        // and -14 all add 10, so the count cannot pass the capacity.
        if (exclusion_count >= grass_max_exclusions) return;
        const i32 room = static_cast<i32>(grass_max_exclusions - exclusion_count);
        exclusion_count += static_cast<u32>(std::min(std::abs(ask(exclusions + exclusion_count, room)), room));
    };
    for (u32 k = 0; k < s.clearing_count; ++k)
        if (const grass_clearing_t* c = s.clearings[k])
            take([&](vec4* out, i32 room) { return c->grass_discs(lo, hi, out, room); });
    if (s.plants) take([&](vec4* out, i32 room) { return s.plants->collect_discs(&lo, &hi, out, room); });
    if (s.statics) take([&](vec4* out, i32 room) { return s.statics->collect_spheres(&lo, &hi, out, room); });
}

void grass_gen_t::collect_triangles(const vec3& lo, const vec3& hi, const cd_geo_t* ground)
{
    vec3 normal_sum;
    each_triangle(ground, lo, hi, [&](const vec3& a, const vec3& b, const vec3& c, const vec3& n, u32 matter) {
        if (triangle_count >= grass_max_triangles) return false;
        if (matter == grass_skipped_matter_a || matter == grass_skipped_matter_b) return true;
        const vec3 centroid = (a + b + c) * (1.0f / 3.0f);
        // A triangle reaching across a block edge is grown by the block that holds its centroid,
        // since the box query can return it for the neighbour too.
        if (centroid.x < lo.x || centroid.x > hi.x || centroid.z < lo.z || centroid.z > hi.z ||
            centroid.y < lo.y || centroid.y > hi.y)
            return true;
        const vec4 disc = disc_of(a, b, c);
        const vec3 centre(disc.x, disc.y, disc.z);
        bool overlapping = false;
        for (u32 e = 0; e < exclusion_count; ++e) {
            const vec4& x = exclusions[e];
            const f32 d2 = distance_sq(x, centre);
            // The triangle's disc lies wholly inside the exclusion, so nothing could grow there.
            // With radii 10 and 3 this holds for centres less than 7 apart, while less than 13
            // means overlap. The test x.w > disc.w is needed because squaring hides a negative
            // difference. Water is left out, as it removes only what lies below it.
            if (e >= water_count && x.w > disc.w && d2 < (x.w - disc.w) * (x.w - disc.w)) return true;
            if (d2 < (x.w + disc.w) * (x.w + disc.w)) overlapping = true;
        }
        // The overlap flag spares grow_run the test of each point on triangles that no exclusion
        // reaches.
        triangles[triangle_count++] = grass_tri_t{a, b, c, n, disc, matter, overlapping};
        normal_sum += n;
        return true;
    });
    // Each triangle counts the same whatever its size. The packets of the block all share this one
    // normal.
    average_normal = normal_sum;
    (void)average_normal.normalize();
}

bool grass_gen_t::excluded(const vec3& p) const
{
    // Valid only after generate has squared the radii. The distance is taken in three dimensions,
    // so a disc acts as a sphere: grass well above or below it stays.
    for (u32 e = 0; e < exclusion_count; ++e) {
        const vec4& x = exclusions[e];
        if (e < water_count && !(x.y > p.y)) continue;   // water removes only what lies below it
        if (distance_sq(x, p) < x.w) return true;        // radii are squared by now
    }
    return false;
}

void grass_gen_t::generate(i32 x, i32 z, const grass_sources_t& s)
{
    // Capacities and buffers stay; just the counts are reset, so the arrays still hold the
    // previous block's data beyond them.
    packet_count = vertex_count = index_count = exclusion_count = water_count = triangle_count = 0;
    // Block -1 runs from -512 to 0, so negative indices need no special case.
    const vec3 lo(grass_block_size * static_cast<f32>(x), -grass_query_height, grass_block_size * static_cast<f32>(z));
    const vec3 hi(lo.x + grass_block_size, grass_query_height, lo.z + grass_block_size);
    // The block's box spans the block in x and z and the grass's own heights in y.
    box_min = vec3(lo.x, empty_low, lo.z);
    box_max = vec3(hi.x, -empty_low, hi.z);
    // Leaving here keeps the y range inverted, which tells the caller that nothing grew.
    if (!block || !s.ground || !s.rows || !(s.density > 0.0f)) return;
    collect_exclusions(lo, hi, s);
    collect_triangles(lo, hi, s.ground);
    if (triangle_count == 0) return;
    // Done once, after collect_triangles has used the plain radii for its sums and differences, so
    // that excluded needs no square root.
    for (u32 e = 0; e < exclusion_count; ++e) exclusions[e].w *= exclusions[e].w;
    // Brings equal matters together: matters 3, 7, 3 become 7, 3, 3 and give the runs [0, 1) and
    // [1, 3).
    std::sort(triangles, triangles + triangle_count,
              [](const grass_tri_t& a, const grass_tri_t& b) { return a.matter > b.matter; });
    for (u32 first = 0; first < triangle_count;) {
        u32 end = first + 1;
        while (end < triangle_count && triangles[end].matter == triangles[first].matter) ++end;
        grow_run(first, end, x, z, s);
        first = end;
    }
}

void grass_gen_t::grow_run(u32 first, u32 end, i32 x, i32 z, const grass_sources_t& s)
{
    const u32 matter = triangles[first].matter;
    if (matter >= grass_max_matters) {
        report(s, matter);   // checked before the matter's row is read
        return;
    }
    // Seeded from the block's position, so a block evicted from the cache grows the same grass
    // again from the same sources. Block (2, 3) gives 1027. Each matter's run starts again from
    // this seed.
    randomizer_t random(static_cast<u32>(512 * x + z));
    const grass_set_t& set = s.rows[matter].sets[0];
    for (u32 k = 0; k < set.count && packet_count < grass_max_packets; ++k) {
        const grass_entry_t& entry = set.entries[k];
        grass_gen_packet_t& p = packets[packet_count++];
        // The offsets are in bytes and record where this packet's data begins, so they are taken
        // before any instance is added. The box starts inverted.
        p = grass_gen_packet_t{0,
                               0,
                               vec3(empty_low, empty_low, empty_low),
                               vec3(-empty_low, -empty_low, -empty_low),
                               average_normal,
                               vertex_count * static_cast<u32>(sizeof(vec3)),
                               vertex_count * static_cast<u32>(2 * sizeof(f32)),
                               index_count * static_cast<u32>(sizeof(u16)),
                               entry.material};
        const psm_t* model = entry.model ? host->psm_get_info(entry.model) : nullptr;
        // Totals over all parts, so that the room for a whole instance can be checked before any
        // of it is written.
        u32 model_vertices = 0, model_indices = 0;
        for (u32 part = 0; model && part < model->part_count; ++part) {
            model_vertices += model->parts[part].vertex_count;
            model_indices += model->parts[part].index_count;
        }
        f32 carry = 0.0f;
        for (u32 t = first; t < end; ++t) {
            const grass_tri_t& tri = triangles[t];
            // The box takes in each triangle of the run, including those that get no instance.
            grow(&p.box_min, &p.box_max, tri.a);
            grow(&p.box_min, &p.box_max, tri.b);
            grow(&p.box_min, &p.box_max, tri.c);
            const vec3 e1 = tri.b - tri.a, e2 = tri.c - tri.a;
            const f32 up = std::max(tri.normal.y, 0.0f);   // a face looking down grows nothing
            // The cross product's length is twice the triangle's area. Slope thins the grass: a
            // normal with y = 0.5 grows half of what level ground does.
            const f32 v = up * entry.density * s.density * e2.cross(e1).length() * grass_area_factor + carry;
            const u32 count = instance_count(v, &carry);
            if (!model) continue;
            for (u32 i = 0; i < count; ++i) {
                f32 r1 = random.rand(), r2 = random.rand();
                // Folds the unit square onto the triangle: 0.7 and 0.6 become 0.3 and 0.4. Without
                // it, half the points would land beyond the edge from b to c.
                if (r1 + r2 > 1.0f) {
                    r1 = 1.0f - r1;
                    r2 = 1.0f - r2;
                }
                const vec3 at = tri.a + e1 * r1 + e2 * r2;
                // An excluded point is not replaced by another, and it draws no numbers for scale
                // and yaw, so the exclusions also shift the random sequence of later instances.
                if (tri.overlapping && excluded(at)) continue;
                // With scale 2 and variability 0.25, a random number of 0 gives 1.5 and 1 gives
                // 2.5.
                const f32 scale = entry.scale * (1.0f + 2.0f * entry.variability * (random.rand() - 0.5f));
                const f32 yaw = random.rand() * full_turn;
                const mat4 m = instance_matrix(at, tri.normal, entry.aligned, scale, yaw);
                // Checked for the complete model before anything is written, so no instance is cut
                // in half. Later triangles and kinds still try, and a smaller model may fit.
                if (index_count + model_indices >= index_capacity || vertex_count + model_vertices >= vertex_capacity)
                    break;   // the triangle's remaining instances find no room
                for (u32 part = 0; part < model->part_count; ++part) {
                    const psm_part_t& mesh = model->parts[part];
                    // Indices count from the packet's first vertex, not the block's. After a part
                    // of 8 vertices, index 0 of the next part becomes 8. They are written before
                    // p.vertex_count moves on.
                    for (u32 n = 0; n < mesh.index_count; ++n)
                        indices[index_count + n] = static_cast<u16>(mesh.indices[n] + p.vertex_count);
                    _mult_point_matrix_fast(&m, mesh.corners, sizeof(vec3), positions + vertex_count, sizeof(vec3),
                                            mesh.vertex_count);
                    // The buffer still holds numbers from an earlier block, so a part without uvs
                    // is given zeros.
                    if (mesh.uvs) std::memcpy(uvs + 2 * vertex_count, mesh.uvs, mesh.vertex_count * 2 * sizeof(f32));
                    else std::memset(uvs + 2 * vertex_count, 0, mesh.vertex_count * 2 * sizeof(f32));
                    index_count += mesh.index_count;
                    vertex_count += mesh.vertex_count;
                    p.index_count += mesh.index_count;
                    p.vertex_count += mesh.vertex_count;
                }
            }
        }
        // A packet whose box took in no triangle would bring its inverted corners into the block's
        // box, so it is passed over.
        if (p.box_min.x <= p.box_max.x) {
            grow(&box_min, &box_max, p.box_min);
            grow(&box_min, &box_max, p.box_max);
        }
    }
}
