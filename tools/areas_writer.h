// Writer of the AI areas file "areas.ai" (docs/formats/areas_ai.md): discs of food and water
// the animals look for. A tool of ours, shared by the map builder and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/map_writer.h"

// One area as the file stores it.
struct area_record_t {
    float centre[3] = {0.0f, 0.0f, 0.0f};   // world units
    float radius = 0.0f;                    // world units
    float extra[2] = {0.0f, 0.0f};          // the two extra values, in file order
    uint32_t type = 0;                      // 0 serves every request
    float food = 0.0f;                      // food value; above 0 the area has food
    float water = 0.0f;                     // water value; above 0 the area has water
};

constexpr uint32_t areas_ai_record_bytes = 36;   // one record in the file

// The bytes of "areas.ai" for the areas: the count, the table size (36 per area) and the
// records, little-endian.
std::string areas_ai_bytes(const std::vector<area_record_t>& areas);
// The AI areas of a map folder over its height field (engine frame, world units): one on each
// quarter, standing on the ground at its centre, a quarter of the field's side in radius; food
// on two opposite quarters, water on the third, both on the fourth. The map builder writes them
// as the folder's "areas.ai".
std::string areas_ai_for_map(const map_source_t& source);
