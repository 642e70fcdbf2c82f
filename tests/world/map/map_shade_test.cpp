// The shading grid: filled octave by octave, it holds exactly the value noise of each cell; a
// vertex is shaded by the cell under it, wherever it lies.
#include "world/map/map_shade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>

#include "world/map/gdt_chunk.h"

namespace {

TEST(map_shade_t, fill_gives_the_value_noise_of_every_cell_exactly)
{
    auto shade = std::make_unique<map_shade_t>();
    shade->fill();
    i32 differing = 0;
    for (u32 i = 0; i < map_shade_size; ++i)
        for (u32 j = 0; j < map_shade_size; ++j) {
            const float want = map_value_noise(static_cast<float>(i) * map_noise_step, static_cast<float>(j) * map_noise_step);
            if (shade->grid[i][j] != want && differing++ < 5) ADD_FAILURE() << i << ", " << j << ": " << shade->grid[i][j] << " != " << want;
        }
    EXPECT_EQ(differing, 0);
}

}  // namespace

// Which grid cell a vertex darkens by: every cell holds 1 (no darkening) but the one the row
// names, which holds 0, so a white vertex comes out 190 on that cell and 254 elsewhere. The cells
// are worked out as round-to-nearest of x and z times 0.008, wrapped into 0..255, with the
// remainder of a division as the oracle.
struct shade_cell_case_t {
    const char* name;
    float x, z;
};

const shade_cell_case_t shade_cell_cases[] = {
    {"origin", 0.0f, 0.0f},
    {"rounds_down_below_half_a_cell", 62.0f, -62.0f},
    {"rounds_up_past_half_a_cell", 63.0f, 188.0f},
    {"negative_wraps_to_the_top", -125.0f, -250.0f},
    {"one_grid_period_away", 32125.0f, -32000.0f},
    {"far_but_exact_in_an_integer", 1.0e20f, -3.0e19f},
    {"beyond_two_to_the_62", 7.5e20f, -9.0e20f},
    {"largest_floats", 3.0e38f, -3.4e38f},
};

u32 oracle_cell(float v)
{
    const double r = std::nearbyint(static_cast<double>(v) * static_cast<double>(map_shade_scale));
    const double m = std::fmod(r, 256.0);
    return static_cast<u32>(m < 0.0 ? m + 256.0 : m);
}

TEST(map_shade_t, a_vertex_darkens_by_the_cell_under_it)
{
    auto shade = std::make_unique<map_shade_t>();
    vec3 positions[std::size(shade_cell_cases)];
    u8 colours[4 * std::size(shade_cell_cases)];
    for (size_t v = 0; v < std::size(shade_cell_cases); ++v) positions[v] = vec3(shade_cell_cases[v].x, 7.0f, shade_cell_cases[v].z);
    gdt_mesh_t mesh{};
    mesh.positions = positions;
    mesh.colours = colours;
    mesh.vertex_count = static_cast<u32>(std::size(shade_cell_cases));
    alignas(gdt_chunk_t) u8 chunk_block[sizeof(gdt_chunk_t) + sizeof(gdt_mesh_t*)];
    auto* chunk = reinterpret_cast<gdt_chunk_t*>(chunk_block);
    chunk->count = 1;
    chunk->meshes[0] = &mesh;
    for (size_t v = 0; v < std::size(shade_cell_cases); ++v) {
        const shade_cell_case_t& c = shade_cell_cases[v];
        SCOPED_TRACE(c.name);
        for (auto& row : shade->grid)
            for (float& cell : row) cell = 1.0f;
        const u32 i = oracle_cell(c.x), j = oracle_cell(c.z);
        shade->grid[i][j] = 0.0f;
        std::memset(colours, 0xFF, sizeof colours);
        shade->shade(chunk);
        for (size_t w = 0; w < std::size(shade_cell_cases); ++w) {
            const bool same_cell = oracle_cell(shade_cell_cases[w].x) == i && oracle_cell(shade_cell_cases[w].z) == j;
            EXPECT_EQ(colours[4 * w], same_cell ? 190 : 254) << shade_cell_cases[w].name << " in cell " << i << ", " << j;
            EXPECT_EQ(colours[4 * w + 3], 0xFF);
        }
    }
}
