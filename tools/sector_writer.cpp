/*
 * Builds navigation cells in memory and turns them into the bytes of a file. The grid functions
 * lay out corner points and four-sided cells, cells can then be dropped, and the byte writer comes
 * last because its string is a snapshot that later edits do not reach. Cells refer to points and
 * to each other by index alone, so whatever reorders them must rewrite the links too. No state is
 * kept between calls.
 */
#include "tools/sector_writer.h"

#include <cstring>

namespace {

void put_u32(std::string* out, uint32_t v)
{
    // Shifting puts the lowest byte first whatever the host's byte order: 0x0102 becomes 02 01 00
    // 00.
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xffu));
}

void put_f32(std::string* out, float f)
{
    uint32_t v = 0;
    std::memcpy(&v, &f, sizeof v);
    put_u32(out, v);
}

}  // namespace

std::string sector_ai_bytes(const sector_source_t& source)
{
    std::string out;
    put_u32(&out, static_cast<uint32_t>(source.cells.size()));
    put_u32(&out, static_cast<uint32_t>(source.points.size() / 3));
    for (const sector_cell_t& cell : source.cells) {
        // Fields go out one by one, so no struct padding reaches the file: 5 bytes for a cell and
        // 13 for an edge, 57 for a four-sided cell.
        put_u32(&out, static_cast<uint32_t>(cell.edges.size()));
        out.push_back(static_cast<char>(cell.type));
        for (const sector_edge_t& e : cell.edges) {
            put_u32(&out, e.corner);
            out.push_back(static_cast<char>(e.flags));
            put_u32(&out, e.neighbour_cell);
            put_u32(&out, e.neighbour_edge);
        }
    }
    // The bound skips an incomplete last triple, in step with the rounded-down point count above.
    for (size_t i = 0; i + 2 < source.points.size(); i += 3)
        for (size_t k = 0; k < 3; ++k) put_f32(&out, source.points[i + k]);
    return out;
}

sector_source_t sector_grid(const std::vector<float>& xs, const std::vector<float>& zs, const float* heights)
{
    sector_source_t grid;
    if (xs.size() < 2 || zs.size() < 2) return grid;
    const auto columns = static_cast<uint32_t>(xs.size() - 1);
    const auto rows = static_cast<uint32_t>(zs.size() - 1);
    const uint32_t stride = columns + 1;
    for (uint32_t j = 0; j <= rows; ++j)
        for (uint32_t i = 0; i <= columns; ++i) {
            grid.points.push_back(xs[i]);
            grid.points.push_back(heights ? heights[j * stride + i] : 0.0f);
            grid.points.push_back(zs[j]);
        }
    // Edges 0 to 3 of a cell: -z side (towards +x), +x side, +z side, -x side; the neighbour
    // across edge k holds the same edge as its edge (k + 2) mod 4.
    grid.cells.resize(static_cast<size_t>(columns) * rows);
    for (uint32_t j = 0; j < rows; ++j)
        for (uint32_t i = 0; i < columns; ++i) {
            sector_cell_t& cell = grid.cells[j * columns + i];
            const uint32_t corners[4] = {j * stride + i, j * stride + i + 1, (j + 1) * stride + i + 1,
                                         (j + 1) * stride + i};
            const bool has[4] = {j > 0, i + 1 < columns, j + 1 < rows, i > 0};
            // At j = 0 or i = 0 the subtraction can wrap round, so an entry counts only where
            // has[k] is true. With 3 columns and 2 rows, cell 1 has corners 1, 2, 6, 5 and
            // neighbours 2, 4 and 0 across edges 1 to 3.
            const uint32_t across[4] = {(j - 1) * columns + i, j * columns + i + 1, (j + 1) * columns + i,
                                        j * columns + i - 1};
            cell.edges.resize(4);
            for (uint32_t k = 0; k < 4; ++k) {
                cell.edges[k].corner = corners[k];
                if (has[k]) {
                    cell.edges[k].flags = 1;
                    cell.edges[k].neighbour_cell = across[k];
                    cell.edges[k].neighbour_edge = (k + 2) % 4;
                }
            }
        }
    return grid;
}

sector_source_t sector_grid(uint32_t columns, uint32_t rows, float edge, float x0, float z0, const float* heights)
{
    // One more line than cells; zero columns or rows leaves a single line and so an empty grid.
    std::vector<float> xs(columns + 1), zs(rows + 1);
    for (uint32_t i = 0; i <= columns; ++i) xs[i] = x0 + edge * static_cast<float>(i);
    for (uint32_t j = 0; j <= rows; ++j) zs[j] = z0 + edge * static_cast<float>(j);
    return sector_grid(xs, zs, heights);
}

void sector_drop_cells(sector_source_t* source, const std::vector<bool>& dropped)
{
    constexpr uint32_t gone = 0xffffffffu;
    const auto is_dropped = [&](size_t c) { return c < dropped.size() && dropped[c]; };
    std::vector<uint32_t> renumbered(source->cells.size(), gone);
    uint32_t kept = 0;
    // Numbering is finished before any link is rewritten, since links also point forward: dropping
    // cell 1 of three gives 0, gone, 1.
    for (size_t c = 0; c < source->cells.size(); ++c)
        if (!is_dropped(c)) renumbered[c] = kept++;
    std::vector<sector_cell_t> cells;
    cells.reserve(kept);
    for (size_t c = 0; c < source->cells.size(); ++c) {
        if (is_dropped(c)) continue;
        sector_cell_t cell = source->cells[c];
        for (sector_edge_t& e : cell.edges) {
            if (!(e.flags & 1)) continue;
            const uint32_t across = e.neighbour_cell < renumbered.size() ? renumbered[e.neighbour_cell] : gone;
            if (across == gone) {
                e.flags = 0;
                e.neighbour_cell = e.neighbour_edge = 0;
            } else {
                // neighbour_edge stays valid, because a kept cell never loses an edge, only its
                // link.
                e.neighbour_cell = across;
            }
        }
        cells.push_back(std::move(cell));
    }
    source->cells = std::move(cells);
}
