#include "ai/navigation/nav_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/navigation/nav_route.h"
#include "module/base/host_table.h"
#include "tolv/file_bytes.h"

namespace {

constexpr u32 sector_file_max = 256u * 1024u * 1024u;   // bytes; larger files are not a map's
constexpr u32 header_bytes = 8;                          // cell count, point count
constexpr u32 cell_head_bytes = 5;                       // edge count, type
constexpr u32 edge_bytes = 13;                           // corner, flags, neighbour cell and edge
constexpr u32 point_bytes = 12;                          // x, y, z
constexpr float far_away = 3.37e38f;                     // start of the nearest-centre search
constexpr size_t reason_max = 160;                       // bytes of a damage report's detail
constexpr u64 bucket_entries_per_cell = 16;              // the locate index's most entries per cell and bucket

u32 read_u32(const u8* at)
{
    return static_cast<u32>(at[0]) | static_cast<u32>(at[1]) << 8 | static_cast<u32>(at[2]) << 16 |
           static_cast<u32>(at[3]) << 24;
}

float read_f32(const u8* at)
{
    const u32 bits = read_u32(at);
    float f = 0.0f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The horizontal perpendicular of a vector: (-z, y, x).
vec3 perp(const vec3& v)
{
    return {-v.z, v.y, v.x};
}

}  // namespace

bool nav_type_passable(u8 type, u8 category)
{
    if (type == nav_type_anywhere_only) return category == nav_anywhere;
    if (type == nav_type_mountain_only) return category == nav_mountain;
    return true;
}

bool nav_type_skipped(u8 type, u8 category)
{
    if (category == nav_normal) return type == nav_type_anywhere_only || type == nav_type_mountain_only;
    if (category == nav_mountain) return type == nav_type_anywhere_only;
    return false;
}

bool nav_category_from_name(const char* name, u8* category)
{
    static const char* const names[] = {"anywhere", "normal", "mountain"};
    if (!name) return false;
    for (u8 i = 0; i < 3; ++i)
        if (std::strcmp(name, names[i]) == 0) {
            *category = i;
            return true;
        }
    return false;
}

nav_mesh_t::~nav_mesh_t()
{
    clear();
}

bool nav_mesh_t::load(i32 sector_number, const char* path)
{
    clear();
    file_bytes_t bytes;
    const file_read_t read = file_bytes_read(path, sector_file_max, &bytes);
    if (read == file_read_t::no_memory) {
        host->error("[nav_mesh_t] no memory to read sector file (%s)", path);
        return false;
    }
    if (read != file_read_t::ok) {
        host->error("cannot load sector (%i) file (%s)", sector_number, path);
        return false;
    }
    const bool loaded = load_bytes(sector_number, bytes.data, bytes.size, path);
    file_bytes_free(&bytes);
    return loaded;
}

// The file is walked twice: once to check its counts against its size and to measure the block,
// once to fill the block; the links are checked last, against the cells as laid out.
bool nav_mesh_t::load_bytes(i32 sector_number, const u8* data, u32 size, const char* path)
{
    clear();
    char reason[reason_max] = "";
    const auto refuse = [&]() {
        host->error("[nav_mesh_t] damaged sector file (%s): %s", path, reason);
        clear();
        return false;
    };
    if (!data || size < header_bytes) {
        std::snprintf(reason, sizeof reason, "%u bytes hold no counts", data ? size : 0u);
        return refuse();
    }
    const i32 cells_in_file = static_cast<i32>(read_u32(data));
    const u32 points_in_file = read_u32(data + 4);
    if (cells_in_file < 0) {
        std::snprintf(reason, sizeof reason, "cell count %d is negative", cells_in_file);
        return refuse();
    }
    if (static_cast<u64>(cells_in_file) * cell_head_bytes > size - header_bytes) {
        std::snprintf(reason, sizeof reason, "%d cells do not fit in %u bytes", cells_in_file, size);
        return refuse();
    }
    u64 at = header_bytes;
    u64 cell_bytes = 0;
    for (i32 i = 0; i < cells_in_file; ++i) {
        if (at + cell_head_bytes > size) {
            std::snprintf(reason, sizeof reason, "cell %d starts past the end of the file", i);
            return refuse();
        }
        const u32 n = read_u32(data + at);
        at += cell_head_bytes + static_cast<u64>(n) * edge_bytes;
        if (at > size) {
            std::snprintf(reason, sizeof reason, "cell %d of %u edges runs past the end of the file", i, n);
            return refuse();
        }
        cell_bytes += sizeof(nav_cell_t) + static_cast<u64>(n) * sizeof(nav_edge_t);
    }
    if (static_cast<u64>(points_in_file) * point_bytes != size - at) {
        std::snprintf(reason, sizeof reason, "%u points need %llu bytes, %llu follow the cells", points_in_file,
                      static_cast<unsigned long long>(points_in_file) * point_bytes,
                      static_cast<unsigned long long>(size - at));
        return refuse();
    }

    const u64 table_bytes = static_cast<u64>(cells_in_file) * sizeof(nav_cell_t*);
    const u64 block_bytes = table_bytes + cell_bytes + static_cast<u64>(points_in_file) * sizeof(vec3) +
                            static_cast<u64>(cells_in_file) * sizeof(u32);
    block = host->mem_sys_alloc(block_bytes > 0 ? static_cast<size_t>(block_bytes) : 1);
    plane_slots = static_cast<nav_plane_slot_t*>(host->mem_sys_alloc(nav_plane_slots * sizeof(nav_plane_slot_t)));
    if (!block || !plane_slots) {
        host->error("[nav_mesh_t] no memory for sector (%i) file (%s) of %d cells", sector_number, path,
                    cells_in_file);
        clear();
        return false;
    }
    for (u32 s = 0; s < nav_plane_slots; ++s) plane_slots[s] = nav_plane_slot_t{nav_no_cell, 0, {}};
    next_slot = 0;
    cells = static_cast<nav_cell_t**>(block);
    u8* next_cell = static_cast<u8*>(block) + table_bytes;
    points = reinterpret_cast<vec3*>(next_cell + cell_bytes);
    static_assert(alignof(vec3) >= alignof(u32), "the dead-end list follows the points aligned");
    dead_ends = reinterpret_cast<u32*>(points + points_in_file);
    dead_end_count = 0;
    const u8* point_data = data + at;
    for (u32 p = 0; p < points_in_file; ++p)
        points[p] = {read_f32(point_data + p * point_bytes), read_f32(point_data + p * point_bytes + 4),
                     read_f32(point_data + p * point_bytes + 8)};
    cell_count = cells_in_file;
    point_count = points_in_file;
    sector = sector_number;

    at = header_bytes;
    for (i32 i = 0; i < cells_in_file; ++i) {
        nav_cell_t* c = reinterpret_cast<nav_cell_t*>(next_cell);
        cells[i] = c;
        const u32 n = read_u32(data + at);
        c->edge_count = n;
        c->flags = data[at + 4] & nav_cell_type_mask;
        at += cell_head_bytes;
        nav_edge_t* edges = c->edges();
        for (u32 k = 0; k < n; ++k, at += edge_bytes) {
            edges[k] = nav_edge_t{read_u32(data + at), static_cast<u8>(data[at + 4] & nav_edge_linked), 0,
                                  read_u32(data + at + 5), read_u32(data + at + 9)};
            if (edges[k].corner >= point_count) {
                std::snprintf(reason, sizeof reason, "cell %d corner %u names point %u of %u", i, k, edges[k].corner,
                              point_count);
                return refuse();
            }
            if ((edges[k].flags & nav_edge_linked) && edges[k].neighbour_cell >= static_cast<u32>(cell_count)) {
                std::snprintf(reason, sizeof reason, "cell %d edge %u names neighbour cell %u of %d", i, k,
                              edges[k].neighbour_cell, cell_count);
                return refuse();
            }
        }
        next_cell += sizeof(nav_cell_t) + static_cast<size_t>(n) * sizeof(nav_edge_t);

        // Centre x and z: the corners' averages; y: the highest corner; bounds: the extremes.
        vec3 sum;
        float top = n > 0 ? -far_away : 0.0f;
        c->min_x = c->min_z = far_away;
        c->max_x = c->max_z = -far_away;
        for (u32 k = 0; k < n; ++k) {
            const vec3& q = points[edges[k].corner];
            sum += q;
            if (q.y > top) top = q.y;
            if (q.x < c->min_x) c->min_x = q.x;
            if (q.x > c->max_x) c->max_x = q.x;
            if (q.z < c->min_z) c->min_z = q.z;
            if (q.z > c->max_z) c->max_z = q.z;
        }
        const float share = n > 0 ? 1.0f / static_cast<float>(n) : 0.0f;
        c->centre = {sum.x * share, top, sum.z * share};
        float radius_sq = 0.0f;
        for (u32 k = 0; k < n; ++k) {
            const float d = (points[edges[k].corner] - c->centre).length_sq();
            if (d > radius_sq) radius_sq = d;
        }
        c->radius = std::sqrt(radius_sq);
    }
    if (!build_buckets()) {
        host->error("[nav_mesh_t] no memory for sector (%i) file (%s) of %d cells", sector_number, path,
                    cells_in_file);
        clear();
        return false;
    }
    for (i32 i = 0; i < cell_count; ++i) {
        const nav_edge_t* edges = cells[i]->edges();
        for (u32 k = 0; k < cells[i]->edge_count; ++k) {
            if (!(edges[k].flags & nav_edge_linked)) continue;
            const u32 across = cells[edges[k].neighbour_cell]->edge_count;
            if (edges[k].neighbour_edge >= across) {
                std::snprintf(reason, sizeof reason, "cell %d edge %u names neighbour edge %u of %u", i, k,
                              edges[k].neighbour_edge, across);
                return refuse();
            }
        }
    }
    return true;
}

namespace {

// The bucket of a coordinate along one side of n buckets, clamped to the grid.
u32 bucket_of(float v, float origin, float scale, u32 n)
{
    const float f = (v - origin) * scale;
    if (!(f > 0.0f)) return 0;
    if (f >= static_cast<float>(n)) return n - 1;
    return static_cast<u32>(f);
}

}  // namespace

bool nav_mesh_t::build_buckets()
{
    // A corner off the plane (not finite in x or z) makes its cell's tests unlike any bounds.
    for (u32 p = 0; p < point_count; ++p)
        if (!std::isfinite(points[p].x) || !std::isfinite(points[p].z)) return true;
    float lo_x = far_away, hi_x = -far_away, lo_z = far_away, hi_z = -far_away;
    for (i32 i = 0; i < cell_count; ++i) {
        const nav_cell_t* c = cells[i];
        if (c->edge_count == 0) return true;   // its centre lies in no bucket: every cell is tried
        if (!std::isfinite(c->min_x) || !std::isfinite(c->max_x) || !std::isfinite(c->min_z) ||
            !std::isfinite(c->max_z) || !(c->min_x <= c->max_x) || !(c->min_z <= c->max_z))
            return true;   // no buckets: locate tries every cell
        lo_x = std::fmin(lo_x, c->min_x);
        hi_x = std::fmax(hi_x, c->max_x);
        lo_z = std::fmin(lo_z, c->min_z);
        hi_z = std::fmax(hi_z, c->max_z);
    }
    if (!(lo_x < hi_x) || !(lo_z < hi_z) || !std::isfinite(hi_x - lo_x) || !std::isfinite(hi_z - lo_z)) return true;
    u32 side = 1;
    while (side < nav_bucket_side_max && side * side < static_cast<u32>(cell_count)) ++side;
    const u32 nx = side, nz = side;
    const float sx = static_cast<float>(nx) / (hi_x - lo_x);
    const float sz = static_cast<float>(nz) / (hi_z - lo_z);
    if (!std::isfinite(sx) || !std::isfinite(sz) || !(sx > 0.0f) || !(sz > 0.0f)) return true;
    // Count the entries first: a cell goes into every bucket its bounds overlap.
    u64 entries = 0;
    for (i32 i = 0; i < cell_count; ++i) {
        const nav_cell_t* c = cells[i];
        if (c->edge_count == 0) continue;
        entries += static_cast<u64>(bucket_of(c->max_x, lo_x, sx, nx) - bucket_of(c->min_x, lo_x, sx, nx) + 1) *
                   (bucket_of(c->max_z, lo_z, sz, nz) - bucket_of(c->min_z, lo_z, sz, nz) + 1);
    }
    const u64 buckets = static_cast<u64>(nx) * nz;
    // Cells spanning many buckets would make the index outgrow the mesh: every cell is tried.
    if (entries > bucket_entries_per_cell * (static_cast<u64>(cell_count) + buckets)) return true;
    const u64 centres = static_cast<u64>(cell_count);
    auto* start = static_cast<u32*>(
        host->mem_sys_alloc(static_cast<size_t>((2 * (buckets + 1) + entries + centres) * sizeof(u32))));
    if (!start) return false;
    for (u64 b = 0; b <= buckets; ++b) start[b] = 0;
    u32* list = start + buckets + 1;
    u32* centre_start_at = list + entries;
    u32* centre_list = centre_start_at + buckets + 1;
    for (u64 b = 0; b <= buckets; ++b) centre_start_at[b] = 0;
    const auto each_bucket = [&](const nav_cell_t* c, auto&& visit) {
        const u32 x0 = bucket_of(c->min_x, lo_x, sx, nx), x1 = bucket_of(c->max_x, lo_x, sx, nx);
        const u32 z0 = bucket_of(c->min_z, lo_z, sz, nz), z1 = bucket_of(c->max_z, lo_z, sz, nz);
        for (u32 z = z0; z <= z1; ++z)
            for (u32 x = x0; x <= x1; ++x) visit(z * nx + x);
    };
    for (i32 i = 0; i < cell_count; ++i)
        if (cells[i]->edge_count > 0) each_bucket(cells[i], [&](u32 b) { ++start[b + 1]; });
    for (u64 b = 0; b < buckets; ++b) start[b + 1] += start[b];
    // Filled from the last cell backwards into the bucket ends, so each bucket ends ascending and
    // its start is its own again.
    for (u64 b = 0; b < buckets; ++b) start[b] = start[b + 1];
    for (i32 i = cell_count - 1; i >= 0; --i)
        if (cells[i]->edge_count > 0) each_bucket(cells[i], [&](u32 b) { list[--start[b]] = static_cast<u32>(i); });
    // Each cell once more, in the bucket of its centre (clamped to the grid), filled the same way.
    const auto centre_bucket = [&](const nav_cell_t* c) {
        return bucket_of(c->centre.z, lo_z, sz, nz) * nx + bucket_of(c->centre.x, lo_x, sx, nx);
    };
    for (i32 i = 0; i < cell_count; ++i) ++centre_start_at[centre_bucket(cells[i]) + 1];
    for (u64 b = 0; b < buckets; ++b) centre_start_at[b + 1] += centre_start_at[b];
    for (u64 b = 0; b < buckets; ++b) centre_start_at[b] = centre_start_at[b + 1];
    for (i32 i = cell_count - 1; i >= 0; --i) centre_list[--centre_start_at[centre_bucket(cells[i])]] = static_cast<u32>(i);
    bucket_start = start;
    bucket_cells = list;
    centre_start = centre_start_at;
    centre_cells = centre_list;
    buckets_x = nx;
    buckets_z = nz;
    bucket_min_x = lo_x;
    bucket_min_z = lo_z;
    bucket_max_x = hi_x;
    bucket_max_z = hi_z;
    bucket_scale_x = sx;
    bucket_scale_z = sz;
    return true;
}

void nav_mesh_t::clear()
{
    if (bucket_start) host->mem_sys_free(bucket_start);
    bucket_start = nullptr;
    bucket_cells = nullptr;
    centre_start = nullptr;
    centre_cells = nullptr;
    buckets_x = buckets_z = 0;
    if (block) host->mem_sys_free(block);
    if (plane_slots) host->mem_sys_free(plane_slots);
    block = nullptr;
    plane_slots = nullptr;
    cells = nullptr;
    points = nullptr;
    dead_ends = nullptr;
    dead_end_count = 0;
    cell_count = 0;
    point_count = 0;
    next_slot = 0;
}

const nav_cell_t* nav_mesh_t::cell(u32 index) const
{
    return index < static_cast<u32>(cell_count) ? cells[index] : nullptr;
}

nav_cell_t* nav_mesh_t::cell(u32 index)
{
    return index < static_cast<u32>(cell_count) ? cells[index] : nullptr;
}

bool nav_mesh_t::cell_centre(u32 index, vec3* out) const
{
    const nav_cell_t* c = cell(index);
    if (!c) return false;
    *out = c->centre;
    return true;
}

vec3 nav_mesh_t::corner(const nav_cell_t& c, u32 edge) const
{
    if (c.edge_count == 0) return vec3();
    const u32 p = c.edges()[edge % c.edge_count].corner;
    return p < point_count ? points[p] : vec3();
}

bool nav_mesh_t::point_in_cell(const vec3& point, u32 index)
{
    const nav_cell_t* c = cell(index);
    if (!c) return false;
    if (point.x < c->min_x || point.x > c->max_x || point.z < c->min_z || point.z > c->max_z) return false;
    for (u32 k = 0; k < c->edge_count; ++k) {
        const nav_plane_t& plane = edge_plane(index, k);
        if (plane.normal.dot(point) > plane.offset) return false;
    }
    return true;
}

bool nav_mesh_t::locate(const vec3& point, u8 category, u32* out_cell, bool* out_inside)
{
    *out_cell = nav_no_cell;
    *out_inside = false;
    if (empty()) return false;
    const u32 holding = first_holding(point, category);
    if (holding != nav_no_cell) {
        *out_cell = holding;
        *out_inside = true;
        return true;
    }
    *out_cell = nearest_centre(point, category);
    return *out_cell != nav_no_cell;
}

u32 nav_mesh_t::nearest_centre(const vec3& point, u8 category) const
{
    float nearest = far_away;
    u32 best = nav_no_cell;
    const auto consider = [&](u32 i) {
        if (nav_type_skipped(cells[i]->type(), category)) return;
        const float d = (cells[i]->centre - point).length_sq();
        if (d < nearest || (d == nearest && best != nav_no_cell && i < best)) {
            nearest = d;
            best = i;
        }
    };
    if (!bucket_start) {
        for (i32 i = 0; i < cell_count; ++i) consider(static_cast<u32>(i));
        return best;
    }
    // Rings of buckets round the point's bucket (clamped to the grid), each walked by its
    // perimeter, until every bucket beyond the rings searched lies farther than the nearest
    // centre found. Each cell is read once, from the bucket of its centre, and the horizontal
    // distance from the point to a bucket, or to the part of the grid beyond the rings, bounds
    // the 3D distance to any centre there. That distance counts how far the
    // point lies outside the grid's box, so a point far off ends after a few rings; a bucket
    // whose bound already exceeds the nearest centre is passed over unread.
    const i64 nx = buckets_x, nz = buckets_z;
    const i64 bx = bucket_of(point.x, bucket_min_x, bucket_scale_x, buckets_x);
    const i64 bz = bucket_of(point.z, bucket_min_z, bucket_scale_z, buckets_z);
    const float wx = 1.0f / bucket_scale_x, wz = 1.0f / bucket_scale_z;
    const float slack = 0.001f * std::fmin(wx, wz);   // rounding at the bucket edges
    const auto edge_x = [&](i64 i) { return i >= nx ? bucket_max_x : bucket_min_x + static_cast<float>(i) * wx; };
    const auto edge_z = [&](i64 i) { return i >= nz ? bucket_max_z : bucket_min_z + static_cast<float>(i) * wz; };
    // The gap from v to [lo, hi] less the slack, 0 when inside (or v is not a number); the
    // squared horizontal distance from the point to a box of the plane, less the slack.
    const auto gap = [slack](float lo, float hi, float v) {
        const float below = lo - v, above = v - hi;
        const float g = (below > above ? below : above) - slack;
        return g > 0.0f ? g : 0.0f;
    };
    const auto bound = [&](float lo_x, float hi_x, float lo_z, float hi_z) {
        const float dx = gap(lo_x, hi_x, point.x), dz = gap(lo_z, hi_z, point.z);
        return dx * dx + dz * dz;
    };
    // Reads a bucket; false when it lies farther than the nearest centre found.
    const auto search = [&](i64 x, i64 z) {
        if (bound(edge_x(x), edge_x(x + 1), edge_z(z), edge_z(z + 1)) > nearest) return false;
        const u64 b = static_cast<u64>(z) * buckets_x + static_cast<u64>(x);
        for (u32 at = centre_start[b]; at < centre_start[b + 1]; ++at) consider(centre_cells[at]);
        return true;
    };
    // A row or column of the ring is read from its bucket nearest the point outwards both ways,
    // each way up to the first bucket farther than the nearest centre: along a row the buckets'
    // bounds only grow away from the point (the slack covers the rounding of its bucket).
    const auto row = [&](i64 z, i64 x0, i64 x1) {
        const i64 mid = std::clamp(bx, x0, x1);
        for (i64 x = mid; x <= x1 && search(x, z); ++x) {}
        for (i64 x = mid - 1; x >= x0 && search(x, z); --x) {}
    };
    const auto column = [&](i64 x, i64 z0, i64 z1) {
        if (z0 > z1) return;
        const i64 mid = std::clamp(bz, z0, z1);
        for (i64 z = mid; z <= z1 && search(x, z); ++z) {}
        for (i64 z = mid - 1; z >= z0 && search(x, z); --z) {}
    };
    for (i64 r = 0;; ++r) {
        const i64 x0 = std::max<i64>(bx - r, 0), x1 = std::min<i64>(bx + r, nx - 1);
        const i64 z0 = std::max<i64>(bz - r, 0), z1 = std::min<i64>(bz + r, nz - 1);
        // The ring's rows where they lie on the grid, then its columns between them.
        if (bz - r >= 0) row(bz - r, x0, x1);
        if (r > 0 && bz + r < nz) row(bz + r, x0, x1);
        const i64 c0 = std::max<i64>(bz - r + 1, 0), c1 = std::min<i64>(bz + r - 1, nz - 1);
        if (r > 0 && bx - r >= 0) column(bx - r, c0, c1);
        if (r > 0 && bx + r < nx) column(bx + r, c0, c1);
        // The grid beyond the block searched: up to four strips, each as wide or deep as the grid.
        if (x0 == 0 && x1 == nx - 1 && z0 == 0 && z1 == nz - 1) return best;   // the whole grid is searched
        float beyond = far_away;
        if (x0 > 0) beyond = std::min(beyond, bound(bucket_min_x, edge_x(x0), bucket_min_z, bucket_max_z));
        if (x1 < nx - 1) beyond = std::min(beyond, bound(edge_x(x1 + 1), bucket_max_x, bucket_min_z, bucket_max_z));
        if (z0 > 0) beyond = std::min(beyond, bound(bucket_min_x, bucket_max_x, bucket_min_z, edge_z(z0)));
        if (z1 < nz - 1) beyond = std::min(beyond, bound(bucket_min_x, bucket_max_x, edge_z(z1 + 1), bucket_max_z));
        if (nearest < beyond) return best;
    }
}

u32 nav_mesh_t::first_holding(const vec3& point, u8 category)
{
    if (!bucket_start) {
        for (i32 i = 0; i < cell_count; ++i)
            if (!nav_type_skipped(cells[i]->type(), category) && point_in_cell(point, static_cast<u32>(i)))
                return static_cast<u32>(i);
        return nav_no_cell;
    }
    if (!(point.x >= bucket_min_x && point.x <= bucket_max_x && point.z >= bucket_min_z && point.z <= bucket_max_z))
        return nav_no_cell;
    const u32 b = bucket_of(point.z, bucket_min_z, bucket_scale_z, buckets_z) * buckets_x +
                  bucket_of(point.x, bucket_min_x, bucket_scale_x, buckets_x);
    for (u32 at = bucket_start[b]; at < bucket_start[b + 1]; ++at) {
        const u32 i = bucket_cells[at];
        if (!nav_type_skipped(cells[i]->type(), category) && point_in_cell(point, i)) return i;
    }
    return nav_no_cell;
}

// A reused slot takes the cached mark from the edge that owned it, so that edge computes its
// plane again when next asked.
const nav_plane_t& nav_mesh_t::edge_plane(u32 index, u32 edge)
{
    static const nav_plane_t none{};
    nav_cell_t* c = cell(index);
    if (!c || edge >= c->edge_count) return none;
    nav_edge_t& e = c->edges()[edge];
    if (e.flags & nav_edge_cached) return plane_slots[e.cache_slot].plane;

    nav_plane_slot_t& slot = plane_slots[next_slot];
    if (slot.cell != nav_no_cell) cells[slot.cell]->edges()[slot.edge].flags &= static_cast<u8>(~nav_edge_cached);
    const vec3 a = corner(*c, edge);
    const vec3 b = corner(*c, edge + 1);
    vec3 normal(b.z - a.z, 0.0f, -(b.x - a.x));
    normal.normalize();
    slot = nav_plane_slot_t{index, edge, {normal, normal.dot(a)}};
    e.flags |= nav_edge_cached;
    e.cache_slot = static_cast<u16>(next_slot);
    next_slot = (next_slot + 1) % nav_plane_slots;
    return slot.plane;
}

float nav_mesh_t::edge_dot(u32 index, u32 edge, const vec3& point)
{
    return edge_plane(index, edge).normal.dot(point);
}

float nav_mesh_t::edge_distance(u32 index, u32 edge, const vec3& point)
{
    const nav_plane_t& plane = edge_plane(index, edge);
    return plane.normal.dot(point) - plane.offset;
}

// Each end moves inwards along the edge by the clearance scaled by how obliquely the viewer sees
// it; ends that cross meet in the middle between them, which is still on the edge.
void nav_mesh_t::portal(u32 index, u32 edge, const vec3& viewer, float clearance, nav_portal_t* out) const
{
    *out = nav_portal_t{};
    const nav_cell_t* c = cell(index);
    if (!c || c->edge_count == 0) return;
    const vec3 l = corner(*c, edge);
    const vec3 r = corner(*c, edge + 1);
    const vec3 d = r - l;
    const float pl = project_vector2vector(perp(l - viewer), d).length();
    const float pr = project_vector2vector(perp(r - viewer), d).length();
    // A viewer on the edge's line sees no width: both ends go to the middle.
    out->left_offset = pl > 1e-6f ? d * (clearance / pl) : d * 0.5f;
    out->right_offset = pr > 1e-6f ? d * (-clearance / pr) : d * -0.5f;
    out->axis = {d.x, 0.0f, d.z};
    out->axis.normalize();
    out->left = l + out->left_offset;
    out->right = r + out->right_offset;
    out->left_proj = out->axis.dot(out->left);
    out->right_proj = out->axis.dot(out->right);
    if (out->left_proj >= out->right_proj) {
        const vec3 middle = (out->left + out->right) * 0.5f;
        out->left = out->right = middle;
        out->collapsed = true;
    }
}

bool nav_mesh_t::passable_neighbour(const nav_cell_t& c, u32 edge, u8 category) const
{
    if (edge >= c.edge_count) return false;
    const nav_edge_t& e = c.edges()[edge];
    if (!(e.flags & nav_edge_linked)) return false;
    const nav_cell_t* across = cell(e.neighbour_cell);
    return across && !(across->flags & nav_cell_visited) && nav_type_passable(across->type(), category);
}

bool nav_mesh_t::wall_steer(nav_route_t* route, const vec3& position, vec3* heading, float* speed_factor, u8 category)
{
    nav_step_t current;
    if (!route->head_step(&current)) return false;
    const nav_cell_t* c = cell(current.cell);
    if (!c) return false;
    u32 wall = nav_no_cell;
    float clearance = nav_wall_clearance;
    vec3 normal;
    for (u32 k = 0; k < c->edge_count; ++k) {
        const nav_plane_t plane = edge_plane(current.cell, k);
        if (heading->dot(plane.normal) < 0.0f) continue;   // behind the heading
        const float gap = plane.offset - plane.normal.dot(position);
        if (gap < clearance) {
            clearance = gap;
            wall = k;
            normal = plane.normal;
        }
    }
    if (wall == nav_no_cell) return false;
    // The edge the route leaves the cell by is the way on: bent along it, the animal would never
    // cross it.
    if (wall == current.entry_edge && route->count >= 2) return false;
    if (passable_neighbour(*c, wall, category)) {
        route->restart(c->edges()[wall].neighbour_cell, wall);
        return true;
    }
    float t = clearance * nav_wall_bend;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    // The tangent on the heading's side of the normal: the bend never turns it by 90 degrees or more.
    vec3 tangent(normal.z, 0.0f, -normal.x);
    if (!(heading->dot(tangent) > 0.0f)) tangent = -tangent;
    vec3 bent = tangent + (*heading - tangent) * t;
    bent.normalize();
    *heading = bent;
    if (1.0f - t > *speed_factor) *speed_factor = 1.0f - t;
    return true;
}
