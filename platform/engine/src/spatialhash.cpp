#include "tolv/spatialhash.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine_mem.h"

// A registered box: its pointer, its box and the cells it covers on its level.
struct spatialhash_t::entry_t {
    void* data;          // the registered pointer; borrowed
    f32 min[3];          // box as last inserted or updated
    f32 max[3];
    i32 lo[3];           // first and last cell on each axis (level coordinates)
    i32 hi[3];
    i32 level;           // 0 .. levels - 1, or levels for an oversized box without cells
    node_t* nodes;       // this box's cell nodes, linked through entry_next
    entry_t* prev;       // neighbours among the boxes of the same level
    entry_t* next;
};

// One box in one cell, chained in the cell's bucket.
struct spatialhash_t::node_t {
    node_t* prev;        // bucket chain
    node_t* next;
    node_t* entry_next;  // next cell node of the same box
    entry_t* entry;      // the box; owned by the hash
    i32 cell[3];         // cell coordinates
    i32 level;           // level of the cell
};

namespace {

constexpr f32 default_cell = 200.0f;
constexpr f32 default_ratio = 8.0f;
constexpr i32 default_levels = 4;
constexpr f32 default_span = 3.0f;
constexpr u32 first_buckets = 256;
constexpr double cell_limit = 1073741824.0;   // cell coordinates are clamped to +-2^30

bool box_ok(const f32* min, const f32* max)
{
    for (int a = 0; a < 3; ++a) {
        if (!(min[a] <= max[a])) return false;   // also false for a NaN
    }
    return true;
}

bool overlaps(const f32* amin, const f32* amax, const f32* bmin, const f32* bmax)
{
    for (int a = 0; a < 3; ++a) {
        if (amin[a] > bmax[a] || amax[a] < bmin[a]) return false;
    }
    return true;
}

i32 cell_of(f32 v, f32 inv)
{
    double c = std::floor(static_cast<double>(v) * inv);
    if (c < -cell_limit) c = -cell_limit;
    if (c > cell_limit) c = cell_limit;
    return static_cast<i32>(c);
}

u32 hash_cell(const i32* cell, i32 level)
{
    return (static_cast<u32>(cell[0]) * 73856093u) ^ (static_cast<u32>(cell[1]) * 19349663u) ^
           (static_cast<u32>(cell[2]) * 83492791u) ^ (static_cast<u32>(level) * 2654435761u);
}

double cells_in(const i32* lo, const i32* hi)
{
    return (double(hi[0]) - lo[0] + 1) * (double(hi[1]) - lo[1] + 1) * (double(hi[2]) - lo[2] + 1);
}

// The boxes a segment query has looked at on a level it walks cell by cell: an open-addressed
// set on the caller's stack, cleared only when a walk needs it.
struct seen_set_t {
    static constexpr u32 slots = 512;            // a power of two
    static constexpr u32 most = slots / 2;       // kept below half full
    const void* slot[slots];
    u32 looked = 0;
    bool ready = false;

    // 1 for a box not looked at before (now recorded), 0 for one seen already, -1 when full.
    int add(const void* p)
    {
        if (!ready) {
            std::memset(slot, 0, sizeof slot);
            ready = true;
        }
        u32 h = start(p);
        while (slot[h]) {
            if (slot[h] == p) return 0;
            h = (h + 1) & (slots - 1);
        }
        if (looked == most) return -1;
        slot[h] = p;
        ++looked;
        return 1;
    }
    bool contains(const void* p) const
    {
        if (!ready) return false;
        for (u32 h = start(p); slot[h]; h = (h + 1) & (slots - 1))
            if (slot[h] == p) return true;
        return false;
    }
    static u32 start(const void* p)
    {
        return static_cast<u32>((reinterpret_cast<uintptr_t>(p) >> 4) * 2654435761u) & (slots - 1);
    }
};

// The segment o + t d, t in [0, 1], ready for slab tests.
struct seg_slabs_t {
    double o[3];
    double d[3];
    double inv[3];   // 1 / d, 0 where d is 0

    // Fraction interval [t0, t1] of the segment within the closed box grown by pad on every
    // side; false when it misses.
    bool in_box(const f32* min, const f32* max, double pad, double* t0, double* t1) const
    {
        double a = 0.0, b = 1.0;
        for (int k = 0; k < 3; ++k) {
            const double lo = double(min[k]) - pad, hi = double(max[k]) + pad;
            if (d[k] == 0.0) {
                if (o[k] < lo || o[k] > hi) return false;
                continue;
            }
            double u = (lo - o[k]) * inv[k], v = (hi - o[k]) * inv[k];
            if (u > v) {
                const double s = u;
                u = v;
                v = s;
            }
            if (u > a) a = u;
            if (v < b) b = v;
            if (a > b) return false;
        }
        *t0 = a;
        *t1 = b;
        return true;
    }
};

// Passes a query's pointers into the caller's buffer.
struct buffer_fill_t {
    void** out;      // caller's buffer
    i32 capacity;    // its size
    i32 found;       // pointers seen so far
};

bool fill_buffer(void* data, void* user)
{
    auto* fill = static_cast<buffer_fill_t*>(user);
    if (fill->found < fill->capacity) fill->out[fill->found] = data;
    ++fill->found;
    return true;
}

}  // namespace

spatialhash_t::spatialhash_t(f32 cell, f32 ratio, i32 level_count_in, f32 span)
    : cell_size(cell), level_ratio(ratio), levels(level_count_in), max_span(span)
{
    if (!(cell_size > 0.0f) || !std::isfinite(cell_size)) {
        engine_error("[spatialhash_t] cell size %g out of range, using %g", double(cell), double(default_cell));
        cell_size = default_cell;
    }
    if (!(level_ratio >= 2.0f) || !std::isfinite(level_ratio)) {
        engine_error("[spatialhash_t] level ratio %g out of range, using %g", double(ratio), double(default_ratio));
        level_ratio = default_ratio;
    }
    if (levels < 1 || levels > max_levels) {
        engine_error("[spatialhash_t] %d levels out of range, using %d", level_count_in, default_levels);
        levels = default_levels;
    }
    if (!(max_span >= 1.0f) || !std::isfinite(max_span)) {
        engine_error("[spatialhash_t] span %g out of range, using %g", double(span), double(default_span));
        max_span = default_span;
    }
    double edge = cell_size;
    for (i32 l = 0; l < max_levels; ++l) {
        inv_edge[l] = static_cast<f32>(1.0 / edge);
        edge *= level_ratio;
    }
    for (i32 l = 0; l <= max_levels; ++l) {
        level_first[l] = nullptr;
        level_count[l] = 0;
    }
    (void)entry_pool.set_pars(sizeof(entry_t), 64);
    (void)node_pool.set_pars(sizeof(node_t), 256);
}

spatialhash_t::~spatialhash_t()
{
    engine_free(buckets);   // entries and nodes go with their pools
}

bool spatialhash_t::contains(const void* data) const
{
    return by_data.find(&data, sizeof data) != nullptr;
}

void spatialhash_t::cell_range(i32 level, const f32* min, const f32* max, i32* lo, i32* hi) const
{
    for (int a = 0; a < 3; ++a) {
        lo[a] = cell_of(min[a], inv_edge[level]);
        hi[a] = cell_of(max[a], inv_edge[level]);
    }
}

// The level a box belongs to (levels: oversized), with its cell range there.
i32 spatialhash_t::choose_cells(const f32* min, const f32* max, i32* lo, i32* hi) const
{
    f32 extent = 0.0f;
    for (int a = 0; a < 3; ++a) {
        if (max[a] - min[a] > extent) extent = max[a] - min[a];
    }
    i32 level = 0;
    while (level < levels - 1 && extent * inv_edge[level] > max_span) ++level;
    cell_range(level, min, max, lo, hi);
    return cells_in(lo, hi) > max_cells_per_entry ? levels : level;
}

void spatialhash_t::grow_buckets(u32 wanted)
{
    u32 count = bucket_count ? bucket_count : first_buckets;
    while (count < wanted && count < 0x40000000u) count *= 2;
    if (count == bucket_count) return;
    auto** fresh = static_cast<node_t**>(engine_alloc(sizeof(node_t*) * count));
    if (!fresh) {
        // A hash with buckets keeps working with longer chains.
        engine_error("[spatialhash_t] out of memory for %u buckets", count);
        return;
    }
    std::memset(fresh, 0, sizeof(node_t*) * count);
    for (u32 b = 0; b < bucket_count; ++b) {
        while (node_t* n = buckets[b]) {
            buckets[b] = n->next;
            node_t** head = &fresh[hash_cell(n->cell, n->level) & (count - 1)];
            n->prev = nullptr;
            n->next = *head;
            if (*head) (*head)->prev = n;
            *head = n;
        }
    }
    engine_free(buckets);
    buckets = fresh;
    bucket_count = count;
}

bool spatialhash_t::place(entry_t* e)
{
    e->level = choose_cells(e->min, e->max, e->lo, e->hi);
    e->nodes = nullptr;
    if (e->level < levels) {
        const u32 cells = static_cast<u32>(cells_in(e->lo, e->hi));
        if (node_count + cells > bucket_count) grow_buckets(2 * (node_count + cells));
        if (!buckets) return false;
        for (i32 x = e->lo[0]; x <= e->hi[0]; ++x) {
            for (i32 y = e->lo[1]; y <= e->hi[1]; ++y) {
                for (i32 z = e->lo[2]; z <= e->hi[2]; ++z) {
                    auto* n = static_cast<node_t*>(node_pool.alloc());
                    if (!n) {
                        unplace(e);
                        return false;
                    }
                    *n = node_t{nullptr, nullptr, e->nodes, e, {x, y, z}, e->level};
                    e->nodes = n;
                    node_t** head = &buckets[hash_cell(n->cell, n->level) & (bucket_count - 1)];
                    n->next = *head;
                    if (*head) (*head)->prev = n;
                    *head = n;
                    ++node_count;
                }
            }
        }
    }
    e->prev = nullptr;
    e->next = level_first[e->level];
    if (e->next) e->next->prev = e;
    level_first[e->level] = e;
    ++level_count[e->level];
    return true;
}

// Takes a box out of its cells and its level list; works on a half-placed box too.
void spatialhash_t::unplace(entry_t* e)
{
    while (node_t* n = e->nodes) {
        e->nodes = n->entry_next;
        if (n->prev) {
            n->prev->next = n->next;
        } else {
            buckets[hash_cell(n->cell, n->level) & (bucket_count - 1)] = n->next;
        }
        if (n->next) n->next->prev = n->prev;
        node_pool.free(n);
        --node_count;
    }
    const bool listed = e->prev || level_first[e->level] == e;
    if (!listed) return;
    if (e->prev) e->prev->next = e->next; else level_first[e->level] = e->next;
    if (e->next) e->next->prev = e->prev;
    e->prev = e->next = nullptr;
    --level_count[e->level];
}

bool spatialhash_t::insert(void* data, const f32* min, const f32* max)
{
    if (!box_ok(min, max)) {
        engine_error("[spatialhash_t] bad box for %p", data);
        return false;
    }
    if (contains(data)) {
        engine_error("[spatialhash_t] %p is already inserted", data);
        return false;
    }
    auto* e = static_cast<entry_t*>(entry_pool.alloc());
    if (!e) return false;
    e->data = data;
    std::memcpy(e->min, min, sizeof e->min);
    std::memcpy(e->max, max, sizeof e->max);
    e->prev = e->next = nullptr;
    if (!place(e)) {
        entry_pool.free(e);
        return false;
    }
    if (!by_data.insert(&data, sizeof data, e)) {
        unplace(e);
        entry_pool.free(e);
        return false;
    }
    return true;
}

bool spatialhash_t::update(void* data, const f32* min, const f32* max)
{
    auto* e = static_cast<entry_t*>(by_data.find(&data, sizeof data));
    if (!e) return false;
    if (!box_ok(min, max)) {
        engine_error("[spatialhash_t] bad box for %p", data);
        return false;
    }
    i32 lo[3], hi[3];
    const i32 level = choose_cells(min, max, lo, hi);
    const bool same_cells = level == e->level && std::memcmp(lo, e->lo, sizeof lo) == 0 &&
                            std::memcmp(hi, e->hi, sizeof hi) == 0;
    f32 old_min[3], old_max[3];
    std::memcpy(old_min, e->min, sizeof old_min);
    std::memcpy(old_max, e->max, sizeof old_max);
    std::memcpy(e->min, min, sizeof e->min);
    std::memcpy(e->max, max, sizeof e->max);
    if (same_cells) return true;
    unplace(e);
    if (place(e)) return true;
    // The old cells' nodes went back to the pool, so placing the old box again cannot fail.
    std::memcpy(e->min, old_min, sizeof e->min);
    std::memcpy(e->max, old_max, sizeof e->max);
    (void)place(e);
    return false;
}

bool spatialhash_t::remove(void* data)
{
    auto* e = static_cast<entry_t*>(by_data.find(&data, sizeof data));
    if (!e) return false;
    unplace(e);
    by_data.remove(&data, sizeof data);
    entry_pool.free(e);
    return true;
}

i32 spatialhash_t::query(const f32* min, const f32* max, visit_fn visit, void* user) const
{
    if (!box_ok(min, max)) return 0;
    i32 found = 0;
    for (i32 level = 0; level <= levels; ++level) {
        if (level_count[level] == 0) continue;
        i32 lo[3], hi[3];
        if (level < levels) cell_range(level, min, max, lo, hi);
        // Oversized boxes, and a level whose boxes are fewer than the query's cells, are scanned.
        if (level == levels || cells_in(lo, hi) > level_count[level]) {
            for (const entry_t* e = level_first[level]; e; e = e->next) {
                if (!overlaps(e->min, e->max, min, max)) continue;
                ++found;
                if (!visit(e->data, user)) return found;
            }
            continue;
        }
        for (i32 x = lo[0]; x <= hi[0]; ++x) {
            for (i32 y = lo[1]; y <= hi[1]; ++y) {
                for (i32 z = lo[2]; z <= hi[2]; ++z) {
                    const i32 cell[3] = {x, y, z};
                    for (const node_t* n = buckets[hash_cell(cell, level) & (bucket_count - 1)]; n; n = n->next) {
                        if (n->level != level || n->cell[0] != x || n->cell[1] != y || n->cell[2] != z) continue;
                        const entry_t* e = n->entry;
                        // Report the box only in the first cell it shares with the query.
                        bool first_shared = true;
                        for (int a = 0; a < 3; ++a) {
                            const i32 start = e->lo[a] > lo[a] ? e->lo[a] : lo[a];
                            if (n->cell[a] != start) first_shared = false;
                        }
                        if (!first_shared || !overlaps(e->min, e->max, min, max)) continue;
                        ++found;
                        if (!visit(e->data, user)) return found;
                    }
                }
            }
        }
    }
    return found;
}

i32 spatialhash_t::query_segment(const f32* from, const f32* to, visit_fn visit, void* user) const
{
    f32 box_lo[3], box_hi[3];
    seg_slabs_t seg;
    for (int a = 0; a < 3; ++a) {
        if (!std::isfinite(from[a]) || !std::isfinite(to[a])) return 0;
        box_lo[a] = from[a] < to[a] ? from[a] : to[a];
        box_hi[a] = from[a] < to[a] ? to[a] : from[a];
        seg.o[a] = from[a];
        seg.d[a] = double(to[a]) - double(from[a]);
        seg.inv[a] = seg.d[a] != 0.0 ? 1.0 / seg.d[a] : 0.0;
    }
    constexpr double pad_share = 1e-3;      // tolerance, of a cell edge
    constexpr double small_box_cells = 27;  // a segment box of at most these cells is visited whole
    seen_set_t seen;
    i32 found = 0;
    bool stopped = false;
    // Hands a box to the visitor when the segment meets it.
    auto offer = [&](const entry_t* e, double pad) {
        double t0, t1;
        if (!overlaps(e->min, e->max, box_lo, box_hi) || !seg.in_box(e->min, e->max, pad, &t0, &t1)) return;
        ++found;
        if (!visit(e->data, user)) stopped = true;
    };
    for (i32 level = 0; level <= levels && !stopped; ++level) {
        if (level_count[level] == 0) continue;
        const double edge = level < levels ? 1.0 / double(inv_edge[level]) : 1.0;
        const double pad = pad_share * edge;
        i32 lo[3], hi[3];
        if (level < levels) cell_range(level, box_lo, box_hi, lo, hi);
        // Cells a walk passes: about one per cell edge crossed on each axis.
        const double walk_cells = level < levels ? double(hi[0] - lo[0]) + (hi[1] - lo[1]) + (hi[2] - lo[2]) + 1.0 : 0.0;
        if (level == levels || walk_cells * 4.0 > level_count[level]) {
            // Few boxes for the cells: each box of the level once, from its list.
            for (const entry_t* e = level_first[level]; e && !stopped; e = e->next) offer(e, pad);
            continue;
        }
        if (cells_in(lo, hi) <= small_box_cells) {
            // A short segment: every cell of its box, each box in the first cell it shares with it.
            for (i32 x = lo[0]; x <= hi[0] && !stopped; ++x)
                for (i32 y = lo[1]; y <= hi[1] && !stopped; ++y)
                    for (i32 z = lo[2]; z <= hi[2] && !stopped; ++z) {
                        const i32 cell[3] = {x, y, z};
                        for (const node_t* n = buckets[hash_cell(cell, level) & (bucket_count - 1)]; n && !stopped;
                             n = n->next) {
                            if (n->cell[0] != x || n->cell[2] != z || n->cell[1] != y || n->level != level) continue;
                            const entry_t* e = n->entry;
                            bool first_shared = true;
                            for (int a = 0; a < 3; ++a)
                                if (n->cell[a] != (e->lo[a] > lo[a] ? e->lo[a] : lo[a])) first_shared = false;
                            if (first_shared) offer(e, pad);
                        }
                    }
            continue;
        }
        // A long segment: column by column along x, then y, then z, the cells whose slabs it
        // passes through, each range grown by the tolerance so that no rounding loses a cell.
        // span() gives the cells on axis a between fractions t0 and t1, within the box's cells.
        auto span = [&](int a, double t0, double t1, i32 lvl, double tol, const i32* cl, const i32* ch, i32* c0,
                        i32* c1) {
            const double p0 = seg.o[a] + seg.d[a] * t0, p1 = seg.o[a] + seg.d[a] * t1;
            *c0 = std::max(cl[a], cell_of(f32(std::min(p0, p1) - tol), inv_edge[lvl]));
            *c1 = std::min(ch[a], cell_of(f32(std::max(p0, p1) + tol), inv_edge[lvl]));
        };
        bool full = false;
        for (i32 x = lo[0]; x <= hi[0] && !stopped && !full; ++x) {
            const f32 col_min[3] = {f32(x * edge), box_lo[1], box_lo[2]};
            const f32 col_max[3] = {f32((x + 1.0) * edge), box_hi[1], box_hi[2]};
            double ta, tb;
            if (!seg.in_box(col_min, col_max, pad, &ta, &tb)) continue;
            i32 y0, y1;
            span(1, ta, tb, level, pad, lo, hi, &y0, &y1);
            for (i32 y = y0; y <= y1 && !stopped && !full; ++y) {
                const f32 row_min[3] = {col_min[0], f32(y * edge), box_lo[2]};
                const f32 row_max[3] = {col_max[0], f32((y + 1.0) * edge), box_hi[2]};
                double tc, td;
                if (!seg.in_box(row_min, row_max, pad, &tc, &td)) continue;
                i32 z0, z1;
                span(2, tc, td, level, pad, lo, hi, &z0, &z1);
                for (i32 z = z0; z <= z1 && !stopped && !full; ++z) {
                    const i32 cell[3] = {x, y, z};
                    for (const node_t* n = buckets[hash_cell(cell, level) & (bucket_count - 1)]; n && !stopped;
                         n = n->next) {
                        if (n->cell[0] != x || n->cell[2] != z || n->cell[1] != y || n->level != level) continue;
                        const int fresh = seen.add(n->entry);
                        if (fresh < 0) {
                            full = true;
                            break;
                        }
                        if (fresh) offer(n->entry, pad);
                    }
                }
            }
        }
        // More boxes than the set holds: the rest of the level from its list.
        if (full)
            for (const entry_t* e = level_first[level]; e && !stopped; e = e->next)
                if (!seen.contains(e)) offer(e, pad);
    }
    return found;
}

i32 spatialhash_t::query(const f32* min, const f32* max, void** out, i32 capacity) const
{
    buffer_fill_t fill{out, capacity > 0 ? capacity : 0, 0};
    query(min, max, fill_buffer, &fill);
    return fill.found;
}
