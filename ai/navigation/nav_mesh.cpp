#include "ai/navigation/nav_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/navigation/nav_route.h"
#include "module/base/host_table.h"
#include "module/base/whole_number.h"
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
constexpr u32 centre_leaf = 8;                           // centres a leaf of the nearest-centre tree holds at most
constexpr u32 centre_depth_max = 30;                     // levels below the tree's root at most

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
    return grid_cell_clamped((v - origin) * scale, n);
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
    // The tree over the centres: levels halve the centres until a leaf holds centre_leaf at
    // most, so every node holds at least one.
    static_assert((u64{centre_leaf} << centre_depth_max) >= u64{0x7fffffff}, "any cell count fits the depth");
    u32 depth = 0;
    while ((static_cast<u64>(cell_count) + (u64{1} << depth) - 1) >> depth > centre_leaf) ++depth;
    const u64 nodes = (u64{2} << depth) - 1;
    static_assert(alignof(nav_centre_node_t) <= alignof(u32) && alignof(nav_centre_t) <= alignof(u32),
                  "the tree follows the bucket lists aligned");
    const u64 index_bytes = (buckets + 1 + entries) * sizeof(u32);
    auto* start = static_cast<u32*>(host->mem_sys_alloc(static_cast<size_t>(
        index_bytes + nodes * sizeof(nav_centre_node_t) + static_cast<u64>(cell_count) * sizeof(nav_centre_t))));
    if (!start) return false;
    for (u64 b = 0; b <= buckets; ++b) start[b] = 0;
    u32* list = start + buckets + 1;
    auto* node = reinterpret_cast<nav_centre_node_t*>(reinterpret_cast<u8*>(start) + index_bytes);
    auto* entry = reinterpret_cast<nav_centre_t*>(node + nodes);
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
    // Each node, parents first, takes the box of its centres; an inner node then splits its run
    // at the middle along x or z, whichever its box is longer in, the lower half to its first
    // child. The centres' x and z are numbers (the corners are finite), so the order is sound.
    for (i32 i = 0; i < cell_count; ++i)
        entry[i] = nav_centre_t{cells[i]->centre, static_cast<u32>(i), cells[i]->type()};
    const u64 first_leaf = (u64{1} << depth) - 1;
    node[0].begin = 0;
    node[0].end = static_cast<u32>(cell_count);
    for (u64 k = 0; k < nodes; ++k) {
        nav_centre_node_t& n = node[k];
        n.lo = n.hi = entry[n.begin].centre;
        for (u32 at = n.begin + 1; at < n.end; ++at) {
            const vec3& c = entry[at].centre;
            n.lo = {std::fmin(n.lo.x, c.x), std::fmin(n.lo.y, c.y), std::fmin(n.lo.z, c.z)};
            n.hi = {std::fmax(n.hi.x, c.x), std::fmax(n.hi.y, c.y), std::fmax(n.hi.z, c.z)};
        }
        if (k >= first_leaf) continue;
        const u32 middle = n.begin + (n.end - n.begin) / 2;
        const bool along_x = n.hi.x - n.lo.x >= n.hi.z - n.lo.z;
        std::nth_element(entry + n.begin, entry + middle, entry + n.end,
                         [along_x](const nav_centre_t& a, const nav_centre_t& b) {
                             return along_x ? a.centre.x < b.centre.x : a.centre.z < b.centre.z;
                         });
        node[2 * k + 1].begin = n.begin;
        node[2 * k + 1].end = middle;
        node[2 * k + 2].begin = middle;
        node[2 * k + 2].end = n.end;
    }
    bucket_start = start;
    bucket_cells = list;
    centre_nodes = node;
    centre_entries = entry;
    centre_node_count = static_cast<u32>(nodes);
    centre_first_leaf = static_cast<u32>(first_leaf);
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
    centre_nodes = nullptr;
    centre_entries = nullptr;
    centre_node_count = centre_first_leaf = 0;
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
    locate_work = nav_locate_work_t{};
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
    ++locate_work.calls;
    const u32 holding = first_holding(point, category, &locate_work.cells_tried);
    if (holding != nav_no_cell) {
        *out_cell = holding;
        *out_inside = true;
        return true;
    }
    *out_cell = nearest_centre(point, category, &locate_work.centres_read);
    return *out_cell != nav_no_cell;
}

// The tree is walked depth first, the nearer child first, passing over every node whose box lies
// farther than the nearest centre found. The box's distance is a true lower bound in float: each
// axis' gap to the box is no more than that axis' difference to any centre in it, rounding keeps
// that order, and the gaps are squared and summed just as the centres' distances are. A node
// as far as the nearest is still read, for a lower index at the same distance.
u32 nav_mesh_t::nearest_centre(const vec3& point, u8 category, u64* read) const
{
    float nearest = far_away;
    u32 best = nav_no_cell;
    const auto consider = [&](u32 i, u8 type, float d) {
        ++*read;
        if ((d < nearest || (d == nearest && best != nav_no_cell && i < best)) && !nav_type_skipped(type, category)) {
            nearest = d;
            best = i;
        }
    };
    if (!centre_nodes) {
        for (i32 i = 0; i < cell_count; ++i)
            consider(static_cast<u32>(i), cells[i]->type(), (cells[i]->centre - point).length_sq());
        return best;
    }
    // The gap from v to [lo, hi], 0 inside (or when it is not a number).
    const auto gap = [](float lo, float hi, float v) {
        const float below = lo - v, above = v - hi;
        const float g = below > above ? below : above;
        return g > 0.0f ? g : 0.0f;
    };
    const auto bound = [&](u32 k) {
        const nav_centre_node_t& n = centre_nodes[k];
        return vec3(gap(n.lo.x, n.hi.x, point.x), gap(n.lo.y, n.hi.y, point.y), gap(n.lo.z, n.hi.z, point.z))
            .length_sq();
    };
    // Each level down leaves its farther child pending: one node a level at most.
    struct pending_t {
        u32 node;
        float bound;
    };
    pending_t pending[centre_depth_max + 1];
    u32 top = 0;
    pending[top++] = {0, bound(0)};
    while (top > 0) {
        const pending_t next = pending[--top];
        if (next.bound > nearest) continue;
        u32 k = next.node;
        while (k < centre_first_leaf) {
            u32 near = 2 * k + 1, far = 2 * k + 2;
            float near_bound = bound(near), far_bound = bound(far);
            if (far_bound < near_bound) {
                std::swap(near, far);
                std::swap(near_bound, far_bound);
            }
            pending[top++] = {far, far_bound};
            if (near_bound > nearest) break;
            k = near;
        }
        if (k < centre_first_leaf) continue;
        const nav_centre_node_t& leaf = centre_nodes[k];
        for (u32 at = leaf.begin; at < leaf.end; ++at)
            consider(centre_entries[at].cell, centre_entries[at].type, (centre_entries[at].centre - point).length_sq());
    }
    return best;
}

u32 nav_mesh_t::first_holding(const vec3& point, u8 category, u64* tried)
{
    if (!bucket_start) {
        for (i32 i = 0; i < cell_count; ++i) {
            ++*tried;
            if (!nav_type_skipped(cells[i]->type(), category) && point_in_cell(point, static_cast<u32>(i)))
                return static_cast<u32>(i);
        }
        return nav_no_cell;
    }
    if (!(point.x >= bucket_min_x && point.x <= bucket_max_x && point.z >= bucket_min_z && point.z <= bucket_max_z))
        return nav_no_cell;
    const u32 b = bucket_of(point.z, bucket_min_z, bucket_scale_z, buckets_z) * buckets_x +
                  bucket_of(point.x, bucket_min_x, bucket_scale_x, buckets_x);
    for (u32 at = bucket_start[b]; at < bucket_start[b + 1]; ++at) {
        ++*tried;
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
// it; ends that cross meet in the middle between them, held on the edge. A viewer near the edge's
// line, on a sloping edge, sees one end's projection almost vanish: that end moves thousands of
// units past the far corner, and the middle between the crossed ends lies out on the edge's line.
// The corner on its side takes its place, still between the crossed ends; an animal steering for
// the far point would run off along the line.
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
        const float from = out->axis.dot(l);
        const float span = out->axis.dot(r) - from;
        const float along = out->axis.dot(middle);
        if (!(span > 1e-6f)) out->left = l + d * 0.5f;   // an edge with no horizontal length
        else out->left = along < from ? l : (along > from + span ? r : middle);
        out->right = out->left;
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

u32 nav_mesh_t::nearest_edge_ahead(u32 index, const vec3& position, const vec3& heading, bool walls_only, u8 category,
                                   vec3* normal, float* clearance)
{
    const nav_cell_t* c = cell(index);
    u32 nearest = nav_no_cell;
    *clearance = nav_wall_clearance;
    for (u32 k = 0; c && k < c->edge_count; ++k) {
        if (walls_only) {
            const nav_edge_t& e = c->edges()[k];
            const nav_cell_t* across = (e.flags & nav_edge_linked) ? cell(e.neighbour_cell) : nullptr;
            if (across && nav_type_passable(across->type(), category)) continue;
        }
        const nav_plane_t plane = edge_plane(index, k);
        if (heading.dot(plane.normal) < 0.0f) continue;   // behind the heading
        const float gap = plane.offset - plane.normal.dot(position);
        if (gap < *clearance) {
            *clearance = gap;
            nearest = k;
            *normal = plane.normal;
        }
    }
    return nearest;
}

bool nav_mesh_t::wall_steer(nav_route_t* route, const vec3& position, vec3* heading, float* speed_factor, u8 category)
{
    nav_step_t current;
    if (!route->head_step(&current)) return false;
    const nav_cell_t* c = cell(current.cell);
    if (!c) return false;
    vec3 normal;
    float clearance = 0.0f;
    const u32 wall = nearest_edge_ahead(current.cell, position, *heading, false, category, &normal, &clearance);
    if (wall == nav_no_cell) return false;
    // The edge the route leaves the cell by is the way on: bent along it, the animal would never
    // cross it.
    if (wall == current.entry_edge && route->count >= 2) return false;
    if (passable_neighbour(*c, wall, category)) {
        route->restart(c->edges()[wall].neighbour_cell, wall);
        return true;
    }
    bend_along(normal, clearance, heading, speed_factor);
    return true;
}

// Only walls count here, not the nearest edge of all: an open edge nearer than the wall would
// leave a body that faces the wall unbent until the cell beyond, nearer the wall still.
bool nav_mesh_t::bend_along_walls(u32 index, const vec3& position, vec3* heading, float* speed_factor, u8 category)
{
    vec3 normal;
    float clearance = 0.0f;
    if (nearest_edge_ahead(index, position, *heading, true, category, &normal, &clearance) == nav_no_cell) return false;
    bend_along(normal, clearance, heading, speed_factor);
    return true;
}

void nav_mesh_t::bend_along(const vec3& normal, float clearance, vec3* heading, float* speed_factor)
{
    float t = clearance * nav_wall_bend;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    // The tangent on the heading's side of the normal: the bend never turns it by 90 degrees or more.
    vec3 tangent(normal.z, 0.0f, -normal.x);
    if (!(heading->dot(tangent) > 0.0f)) tangent = -tangent;
    vec3 bent = tangent + (*heading - tangent) * t;
    bent.normalize();
    *heading = bent;
    if (1.0f - t > *speed_factor) *speed_factor = 1.0f - t;
}
