// The navigation grid of a map source and its "sector.ai": a grid of cells over the height
// samples that closes what an animal cannot cross. Ground steeper than the slope limit stays
// for "mountain" animals (type 4); water, boxes and the static models the level places leave
// holes, since no type closes a cell to the "anywhere" category the ambient animals walk with.
#include <algorithm>
#include <cmath>

#include "tools/map_writer.h"
#include "tools/sector_writer.h"

namespace {

constexpr uint32_t nav_cells_per_side = 64;   // the most navigation cells along a side
constexpr float nav_slope_limit = 0.7f;       // the least normal y an animal stands on
constexpr float nav_box_clearance = 100.0f;   // units: a box whose underside floats higher over
                                              //   the ground leaves the cell under it open

float height_at(const map_source_t& s, uint32_t i, uint32_t j)
{
    return s.heights[j * s.width + i];
}

// The normal y of the quad from sample (i, j) to (i + 1, j + 1), by its mean slopes in x and z.
float quad_normal_y(const map_source_t& s, uint32_t i, uint32_t j)
{
    const float dx = (height_at(s, i + 1, j) + height_at(s, i + 1, j + 1) - height_at(s, i, j) - height_at(s, i, j + 1)) /
                     (2.0f * s.spacing);
    const float dz = (height_at(s, i, j + 1) + height_at(s, i + 1, j + 1) - height_at(s, i, j) - height_at(s, i + 1, j)) /
                     (2.0f * s.spacing);
    return 1.0f / std::sqrt(1.0f + dx * dx + dz * dz);
}

// What the cell over samples i0..i1 and j0..j1 is: a hole when any of its samples lies under the
// water (an animal in it would stand in the water), a box stands over its centre or a static
// model's footprint reaches into it; steep when any quad in it is steeper than the limit.
map_nav_cell_t cell_kind(const map_source_t& s, uint32_t i0, uint32_t i1, uint32_t j0, uint32_t j1)
{
    for (uint32_t j = j0; j <= j1; ++j)
        for (uint32_t i = i0; i <= i1; ++i)
            if (height_at(s, i, j) < s.water_level) return map_nav_cell_t::hole;
    const float x0 = static_cast<float>(i0) * s.spacing, x1 = static_cast<float>(i1) * s.spacing;
    const float z0 = static_cast<float>(j0) * s.spacing, z1 = static_cast<float>(j1) * s.spacing;
    for (const map_footprint_t& f : s.footprints)
        if (f.max[0] > x0 && f.min[0] < x1 && f.max[1] > z0 && f.min[1] < z1) return map_nav_cell_t::hole;
    const float ground =
        0.25f * (height_at(s, i0, j0) + height_at(s, i1, j0) + height_at(s, i0, j1) + height_at(s, i1, j1));
    const float x = 0.5f * static_cast<float>(i0 + i1) * s.spacing, z = 0.5f * static_cast<float>(j0 + j1) * s.spacing;
    for (const map_box_t& b : s.boxes)
        if (x >= b.min[0] && x <= b.max[0] && z >= b.min[2] && z <= b.max[2] && b.max[1] > ground &&
            b.min[1] < ground + nav_box_clearance)
            return map_nav_cell_t::hole;
    for (uint32_t j = j0; j < j1; ++j)
        for (uint32_t i = i0; i < i1; ++i)
            if (quad_normal_y(s, i, j) < nav_slope_limit) return map_nav_cell_t::steep;
    return map_nav_cell_t::open;
}

}  // namespace

map_nav_grid_t map_navigation_grid(const map_source_t& s)
{
    map_nav_grid_t g;
    if (s.width < 2 || s.depth < 2 || s.heights.size() != size_t{s.width} * s.depth || !(s.spacing > 0)) return g;
    const uint32_t qx = s.width - 1, qz = s.depth - 1;
    const uint32_t step = std::max<uint32_t>(1, (std::max(qx, qz) + nav_cells_per_side - 1) / nav_cells_per_side);
    std::vector<uint32_t> is, js;
    for (uint32_t i = 0; i < qx; i += step) is.push_back(i);
    is.push_back(qx);
    for (uint32_t j = 0; j < qz; j += step) js.push_back(j);
    js.push_back(qz);
    for (uint32_t i : is) g.xs.push_back(static_cast<float>(i) * s.spacing);
    for (uint32_t j : js) g.zs.push_back(static_cast<float>(j) * s.spacing);
    for (uint32_t j : js)
        for (uint32_t i : is) g.heights.push_back(height_at(s, i, j));
    for (size_t b = 0; b + 1 < js.size(); ++b)
        for (size_t a = 0; a + 1 < is.size(); ++a) g.cells.push_back(cell_kind(s, is[a], is[a + 1], js[b], js[b + 1]));
    return g;
}

map_file_t map_build_navigation(const map_source_t& s)
{
    const map_nav_grid_t g = map_navigation_grid(s);
    if (g.cells.empty()) return {"sector.ai", {}};
    sector_source_t source = sector_grid(g.xs, g.zs, g.heights.data());
    std::vector<bool> holes(g.cells.size());
    for (size_t c = 0; c < g.cells.size(); ++c) {
        holes[c] = g.cells[c] == map_nav_cell_t::hole;
        if (g.cells[c] == map_nav_cell_t::steep) source.cells[c].type = 4;
    }
    sector_drop_cells(&source, holes);
    return {"sector.ai", sector_ai_bytes(source)};
}
