// Writer of the navigation file "sector.ai" (docs/formats/sector_ai.md): cells as rings of corner
// points with their neighbour links, and a grid of square cells over a height field. A tool of
// ours, shared by the map builder and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One edge of a cell as the file stores it.
struct sector_edge_t {
    uint32_t corner = 0;           // point index
    uint8_t flags = 0;             // bit 0: shared with a neighbour
    uint32_t neighbour_cell = 0;   // when bit 0 is set
    uint32_t neighbour_edge = 0;   // the neighbour's index of the same edge
};

struct sector_cell_t {
    uint8_t type = 0;                  // cell type, low 4 bits
    std::vector<sector_edge_t> edges;  // the ring of corners
};

struct sector_source_t {
    std::vector<sector_cell_t> cells;
    std::vector<float> points;   // x, y, z of each point, world units
};

// The bytes of "sector.ai" for the source, exactly as the file holds them.
std::string sector_ai_bytes(const sector_source_t& source);
// A grid of cells between the lines x = xs[i] and z = zs[j] (each increasing, at least two),
// every shared edge linked both ways; cell (i, j) is index j * columns + i, its corners run from
// +x towards +z. heights (may be null) gives the y of grid point (i, j) at [j * xs.size() + i].
sector_source_t sector_grid(const std::vector<float>& xs, const std::vector<float>& zs,
                            const float* heights = nullptr);
// The same with columns x rows square cells of the given edge (world units) from (x0, z0).
sector_source_t sector_grid(uint32_t columns, uint32_t rows, float edge, float x0, float z0,
                            const float* heights = nullptr);
// Takes the cells marked in dropped (indexed as the source's cells; shorter counts as kept) out
// of the source: the others are numbered anew in their order, and their edges that led to a
// dropped cell are no longer linked. The points stay.
void sector_drop_cells(sector_source_t* source, const std::vector<bool>& dropped);
