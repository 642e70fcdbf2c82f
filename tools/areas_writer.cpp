#include "tools/areas_writer.h"

#include <algorithm>
#include <cstring>

namespace {

void put_u32(std::string* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void put_f32(std::string* out, float v)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    put_u32(out, bits);
}

// The open cell of the navigation grid nearest the point (x, z) by its centre, the cell holding
// the point when that one is open; false when no cell is open.
bool nearest_open_cell(const map_nav_grid_t& g, float x, float z, size_t* out)
{
    const size_t columns = g.xs.size() - 1;
    float best = 0.0f;
    bool found = false;
    for (size_t c = 0; c < g.cells.size(); ++c) {
        if (g.cells[c] != map_nav_cell_t::open) continue;
        const size_t i = c % columns, j = c / columns;
        if (x >= g.xs[i] && x <= g.xs[i + 1] && z >= g.zs[j] && z <= g.zs[j + 1]) {
            *out = c;
            return true;
        }
        const float dx = 0.5f * (g.xs[i] + g.xs[i + 1]) - x, dz = 0.5f * (g.zs[j] + g.zs[j + 1]) - z;
        if (!found || dx * dx + dz * dz < best) {
            best = dx * dx + dz * dz;
            *out = c;
            found = true;
        }
    }
    return found;
}

}  // namespace

std::string areas_ai_bytes(const std::vector<area_record_t>& areas)
{
    std::string out;
    const auto count = static_cast<uint32_t>(areas.size());
    put_u32(&out, count);
    put_u32(&out, count * areas_ai_record_bytes);
    for (const area_record_t& a : areas) {
        for (float c : a.centre) put_f32(&out, c);
        put_f32(&out, a.radius);
        put_f32(&out, a.extra[0]);
        put_f32(&out, a.extra[1]);
        put_u32(&out, a.type);
        put_f32(&out, a.food);
        put_f32(&out, a.water);
    }
    return out;
}

std::string areas_ai_for_map(const map_source_t& s)
{
    struct quarter_t {
        uint32_t i, j;   // the quarter along x and z
        float food, water;
    };
    const quarter_t quarters[] = {{0, 0, 1.0f, 0.0f}, {1, 0, 0.0f, 1.0f}, {0, 1, 0.5f, 0.5f}, {1, 1, 1.0f, 0.0f}};
    std::vector<area_record_t> areas;
    const map_nav_grid_t grid = map_navigation_grid(s);
    if (grid.cells.empty()) return areas_ai_bytes(areas);
    const size_t stride = grid.xs.size();
    for (const quarter_t& q : quarters) {
        const uint32_t si = (s.width - 1) * (1 + 2 * q.i) / 4, sj = (s.depth - 1) * (1 + 2 * q.j) / 4;
        area_record_t a;
        a.centre[0] = static_cast<float>(si) * s.spacing;
        a.centre[1] = s.heights[size_t{sj} * s.width + si];
        a.centre[2] = static_cast<float>(sj) * s.spacing;
        // An area on ground the navigation closes moves to the nearest open cell's centre, on
        // the mean of that cell's corners; with no open cell the map has no area.
        size_t c = 0;
        if (!nearest_open_cell(grid, a.centre[0], a.centre[2], &c)) break;
        const size_t i = c % (stride - 1), j = c / (stride - 1);
        const bool inside = a.centre[0] >= grid.xs[i] && a.centre[0] <= grid.xs[i + 1] && a.centre[2] >= grid.zs[j] &&
                            a.centre[2] <= grid.zs[j + 1];
        if (!inside) {
            a.centre[0] = 0.5f * (grid.xs[i] + grid.xs[i + 1]);
            a.centre[2] = 0.5f * (grid.zs[j] + grid.zs[j + 1]);
            a.centre[1] = 0.25f * (grid.heights[j * stride + i] + grid.heights[j * stride + i + 1] +
                                   grid.heights[(j + 1) * stride + i] + grid.heights[(j + 1) * stride + i + 1]);
        }
        a.radius = static_cast<float>(std::min(s.width, s.depth) - 1) * s.spacing / 4;
        a.food = q.food;
        a.water = q.water;
        areas.push_back(a);
    }
    return areas_ai_bytes(areas);
}
