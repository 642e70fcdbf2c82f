/*
 * Makes test navigation grids by overwriting the types of a generated grid's leading cells,
 * ignoring surplus types, and pairs a grid's bytes with a path.
 */
#include "testkit/sector_ai.h"

sector_source_t testkit_sector_grid(uint32_t columns, uint32_t rows, float edge, const std::vector<uint8_t>& types)
{
    sector_source_t grid = sector_grid(columns, rows, edge, 0.0f, 0.0f);
    for (size_t i = 0; i < types.size() && i < grid.cells.size(); ++i) grid.cells[i].type = types[i];
    return grid;
}

testkit_file_t testkit_sector_ai(const std::string& path, const sector_source_t& source)
{
    return {path, sector_ai_bytes(source)};
}
