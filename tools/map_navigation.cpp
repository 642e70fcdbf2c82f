// The navigation file "sector.ai" of a map source: a grid of cells over the height samples.
#include <algorithm>

#include "tools/map_writer.h"
#include "tools/sector_writer.h"

namespace {

constexpr uint32_t nav_cells_per_side = 64;   // the most navigation cells along a side

float height_at(const map_source_t& s, uint32_t i, uint32_t j)
{
    return s.heights[j * s.width + i];
}

}  // namespace

map_file_t map_build_navigation(const map_source_t& s)
{
    if (s.width < 2 || s.depth < 2 || s.heights.size() != size_t{s.width} * s.depth) return {"sector.ai", {}};
    const uint32_t qx = s.width - 1, qz = s.depth - 1;
    const uint32_t step = std::max<uint32_t>(1, (std::max(qx, qz) + nav_cells_per_side - 1) / nav_cells_per_side);
    std::vector<uint32_t> is, js;
    for (uint32_t i = 0; i < qx; i += step) is.push_back(i);
    is.push_back(qx);
    for (uint32_t j = 0; j < qz; j += step) js.push_back(j);
    js.push_back(qz);
    std::vector<float> xs, zs, heights;
    for (uint32_t i : is) xs.push_back(static_cast<float>(i) * s.spacing);
    for (uint32_t j : js) zs.push_back(static_cast<float>(j) * s.spacing);
    for (uint32_t j : js)
        for (uint32_t i : is) heights.push_back(height_at(s, i, j));
    return {"sector.ai", sector_ai_bytes(sector_grid(xs, zs, heights.data()))};
}
