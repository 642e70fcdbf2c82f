/*
 * Builds the target board's model in memory from a table of named boxes and returns it with its
 * two material texts, ready to be written to a test's data folder. Each table row becomes one part
 * of eight-cornered geometry, added after the two bones, and one variant then spans the parts.
 */
#include "testkit/range_board.h"

#include <cstdint>

#include "tools/psx_builder.h"

namespace {

struct board_part_t {
    const char* name;
    float lo[3];
    float hi[3];
};

// The variant below is given the same count, so a row too many does not compile, and a row too few
// leaves a zeroed row with a null name.
constexpr board_part_t board_parts[range_board_part_count] = {
    {"10", {-10, 40, 2}, {10, 60, 3}},
    {"7", {-25, 25, 0}, {25, 75, 2}},
    {"c_box", {-40, 0, -1}, {40, 90, 4}},
    {"zcoll", {-40, 0, -1}, {40, 90, 4}},
    {"lod", {-25, 25, 0}, {25, 75, 2}},
};

std::string board_bytes()
{
    psx_builder_t b;
    const float origin[3] = {0, 0, 0}, flash[3] = {0, 80, 0}, upright[4] = {0, 0, 0, 1};
    (void)b.add_bone("root", -1, origin, upright);
    (void)b.add_bone("flash", 0, flash, upright);
    for (const board_part_t& p : board_parts) {
        std::vector<psx::vertex_t> v;
        std::vector<uint16_t> idx;
        psx_box_vertices(p.lo, p.hi, 0, &v, &idx);
        (void)b.add_part(p.name, psx::part_visible, -1, 0, 0, v, idx);
    }
    b.add_variant("default", 0, range_board_part_count);
    const std::vector<uint8_t> bytes = b.bytes();
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::vector<testkit_file_t> range_board_files()
{
    return {
        {range_board_model, board_bytes()},
        {range_board_skins[0], "material {\n    shader = \"lit\"\n    diffuse = [1, 1, 1, 1]\n}\n"},
        {range_board_skins[1], "material {\n    shader = \"lit\"\n    diffuse = [1, 0, 0, 1]\n}\n"},
    };
}
