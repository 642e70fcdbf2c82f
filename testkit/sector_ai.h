// Navigation files for tests: a "sector.ai" grid with chosen cell types, as a file of the test's
// data folder or as bytes to damage.
#pragma once

#include <string>
#include <vector>

#include "testkit/testdeer.h"
#include "tools/sector_writer.h"

// A grid of columns x rows cells of edge units from the origin on y = 0; types (may be shorter
// than the grid) gives the type of cell j * columns + i.
sector_source_t testkit_sector_grid(uint32_t columns, uint32_t rows, float edge,
                                    const std::vector<uint8_t>& types = {});
// The source as the file at the virtual path (for example "/maps/test/sector.ai").
testkit_file_t testkit_sector_ai(const std::string& path, const sector_source_t& source);
