/*
 * Decodes a map's sector index from bytes into a table of cell keys, and turns points into grid
 * cells. The reader takes two box corners, grid offsets, a cell size and a key count, then the
 * keys, checking each stage before the next relies on it. The new grid is applied to the box
 * corners to bound the keys. Members are filled only after the last check, so a failure leaves no
 * half-read table.
 */
#include "world/collision/aabb_index.h"

#include <cmath>

#include "module/base/whole_number.h"
#include "world/map/map_reader.h"

namespace {

constexpr double grid_limit = 1.0e9;   // grid offsets and cell sizes beyond this are refused

bool grid_value(double v, i32* out)
{
    // Negated so that NaN is refused too; the limit also keeps the cast within i32.
    if (!(std::fabs(v) < grid_limit)) return false;
    *out = static_cast<i32>(v);
    return true;
}

}  // namespace

void sector_grid_t::cell_of(const vec3& p, i32 out[3]) const
{
    const float c[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i) {
        const double f = std::floor(static_cast<double>(c[i])) + offset[i];
        // Truncation joins the cells on both sides of zero: with size 100, sums of -99 and 99 both
        // give 0.
        const double q = std::trunc(f / size);
        if (!whole_clamped(q, -2000000000, 2000000000, &out[i])) out[i] = 0;
    }
}

void map_mirror_box(const float a[3], const float b[3], vec3* lo, vec3* hi)
{
    // Negating z reverses its order, so the corners trade z values: 10 and 30 become -30 and -10.
    const vec3 p(a[0], a[1], -b[2]);
    const vec3 q(b[0], b[1], -a[2]);
    *lo = vec3(std::fmin(p.x, q.x), std::fmin(p.y, q.y), std::fmin(p.z, q.z));
    *hi = vec3(std::fmax(p.x, q.x), std::fmax(p.y, q.y), std::fmax(p.z, q.z));
}

aabb_index_t::~aabb_index_t() { clear(); }

void aabb_index_t::clear()
{
    map_free(keys);
    keys = nullptr;
    count = 0;
}

bool aabb_index_t::read(const void* data, size_t size, const char* name)
{
    clear();
    map_reader_t in(data, size);
    float a[3], b[3], off[3];
    for (float& f : a) f = in.read_finite();
    for (float& f : b) f = in.read_finite();
    for (float& f : off) f = in.read_finite();
    const float cell = in.read_finite();
    const u32 n = in.read_u32();
    // The product is 64-bit, so a huge count cannot wrap to a small size and reach the allocation.
    if (!in.ok || !in.need(6ull * n)) {
        host->error("[aabb_index_t] %s is truncated or not finite (%zu bytes, %u sectors)", name, size, n);
        return false;
    }
    sector_grid_t g{};
    // Rounds to the nearest whole size: 99.6 gives 100, while 0.4 gives 0 and is refused.
    bool fits = grid_value(std::floor(static_cast<double>(cell) + 0.5), &g.size);
    for (int i = 0; i < 3; ++i) fits = fits && grid_value(std::floor(static_cast<double>(off[i])), &g.offset[i]);
    if (!fits || g.size < 1) {
        host->error("[aabb_index_t] %s has a bad grid (cell size %g)", name, static_cast<double>(cell));
        return false;
    }
    // Zero sectors is valid and leaves the table null.
    auto* table = static_cast<sector_key_t*>(n ? map_alloc(sizeof(sector_key_t) * u64{n}) : nullptr);
    if (n && !table) {
        host->error("[aabb_index_t] cannot allocate %u sectors of %s", n, name);
        return false;
    }
    if (in.left() != 6ull * n) {
        host->error("[aabb_index_t] %s: %zu bytes after the %u sectors", name, in.left() - static_cast<size_t>(6u * u64{n}), n);
        map_free(table);
        return false;
    }
    // Every sector is a cell of the map's box (the files' frame, the corners in either order):
    // a key outside it names no tree the builder wrote, so the file is damaged.
    i32 lo_cell[3], hi_cell[3];
    // Keys use the file's frame, so the corners are not mirrored here. Both ends are allowed:
    // offset 0, size 256 and a side from 0 to 1000 admit cells 0 to 3.
    const vec3 lo(std::fmin(a[0], b[0]), std::fmin(a[1], b[1]), std::fmin(a[2], b[2]));
    const vec3 hi(std::fmax(a[0], b[0]), std::fmax(a[1], b[1]), std::fmax(a[2], b[2]));
    g.cell_of(lo, lo_cell);
    g.cell_of(hi, hi_cell);
    for (u32 i = 0; i < n; ++i) {
        table[i].a = in.read_u16();
        table[i].b = in.read_u16();
        table[i].c = in.read_u16();
        const i32 cell[3] = {table[i].a, table[i].b, table[i].c};
        for (int k = 0; k < 3; ++k) {
            if (cell[k] >= lo_cell[k] && cell[k] <= hi_cell[k]) continue;
            host->error("[aabb_index_t] %s: sector %u (cell %d %d %d) lies outside the map's box", name, i, cell[0],
                        cell[1], cell[2]);
            map_free(table);
            return false;
        }
    }
    map_mirror_box(a, b, &min, &max);
    grid = g;
    count = n;
    keys = table;
    return true;
}
