// AI area files for tests: "areas.ai" as a file of the test's data folder or as bytes to damage.
#pragma once

#include <string>
#include <vector>

#include "testkit/testdeer.h"
#include "tools/areas_writer.h"

// The areas as the file at the virtual path (for example "/maps/test/areas.ai").
testkit_file_t testkit_areas_ai(const std::string& path, const std::vector<area_record_t>& areas);
