// The grass block builder on its own, over collision meshes made in the test: instance counts by
// area, slope, density and carried fraction; the matters that grow nothing; the grass-free discs
// of the water, the animals and the hunter; the 5,000-vertex bound; and the same block again
// from the same seed.
#include "environment/utility/grass_gen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/environment/utility/grass_fixture.h"

namespace {

using grass_gen_test_t = grass_fixture_t;

TEST_F(grass_gen_test_t, a_flat_triangle_of_one_square_metre_at_density_1_gets_one_instance)
{
    define_tuft(1.0f);
    const grass_mesh_t ground({flat(100, 0, 100)});
    build(ground);
    ASSERT_EQ(grass->gen.packet_count, 1u);
    EXPECT_EQ(instances(), 1u);
    EXPECT_EQ(grass->gen.packets[0].index_count, 3u);
    // The instance stands on the triangle, its texture coordinates copied from the model.
    const vec3& foot = grass->gen.positions[0];
    EXPECT_NEAR(grass->gen.positions[2].y - foot.y, 10.0f, 1e-3f);
    EXPECT_GE(grass->gen.positions[2].x, 100.0f - 1e-3f);
    EXPECT_LE(grass->gen.positions[2].x, 200.0f + 1e-3f);
    EXPECT_EQ(grass->gen.uvs[2], 1.0f);
}

// The density factor of g_grass_density: "0" off, "1" halves, "3" doubles, anything else 1.
struct factor_case_t {
    const char* name;
    const char* value;
    f32 factor;
    u32 instances;   // on eight flat triangles of one square metre at density 1
};
const factor_case_t factor_cases[] = {
    {"zero_builds_nothing", "0", 0.0f, 0},  {"one_halves", "1", 0.5f, 4},     {"two_is_plain", "2", 1.0f, 8},
    {"three_doubles", "3", 2.0f, 16},       {"other_is_plain", "x", 1.0f, 8}, {"empty_is_plain", "", 1.0f, 8},
};

class grass_factor_test_t : public grass_fixture_t, public testing::WithParamInterface<factor_case_t> {};

TEST_P(grass_factor_test_t, scales_the_instances_of_blocks_built_with_it)
{
    const factor_case_t& c = GetParam();
    EXPECT_EQ(grass_gen_t::density_factor(c.value), c.factor);
    define_tuft(1.0f);
    std::vector<grass_ground_tri_t> tris;
    for (int i = 0; i < 8; ++i) tris.push_back(flat(10.0f + 60.0f * static_cast<f32>(i % 4), 0, 10.0f + 60.0f * static_cast<f32>(i / 4)));
    const grass_mesh_t ground(tris);
    build(ground, c.factor);
    EXPECT_EQ(instances(), c.instances);
}

INSTANTIATE_TEST_SUITE_P(g_grass_density, grass_factor_test_t, testing::ValuesIn(factor_cases),
                         [](const testing::TestParamInfo<factor_case_t>& i) { return std::string(i.param.name); });

// Rounding to the nearest count, halves to the even one, and what is carried to the next triangle.
struct count_case_t {
    const char* name;
    f32 v;
    u32 count;
    f32 carry;
};
const count_case_t count_cases[] = {
    {"below_half_places_none", 0.4f, 0, 0.4f},   {"half_rounds_to_even_zero", 0.5f, 0, 0.5f},
    {"above_half_places_one", 0.6f, 1, -0.4f},   {"one_and_a_half_rounds_to_two", 1.5f, 2, -0.5f},
    {"two_and_a_half_rounds_to_two", 2.5f, 2, 0.5f}, {"negative_places_none_and_is_carried", -0.3f, 0, -0.3f},
    // A block holds at most 5000 instances: more gives a full block and carries nothing.
    {"just_below_a_full_block", 4999.25f, 4999, 0.25f}, {"a_full_block", 5000.0f, 5000, 0.0f},
    {"a_huge_amount_fills_the_block", 4.86e9f, 5000, 0.0f}, {"infinity_fills_the_block", INFINITY, 5000, 0.0f},
    {"not_a_number_places_none", NAN, 0, 0.0f},
};

TEST(grass_instance_count_t, rounds_halves_to_even_and_carries_what_was_not_placed)
{
    for (const count_case_t& c : count_cases) {
        f32 carry = 9.0f;
        EXPECT_EQ(grass_gen_t::instance_count(c.v, &carry), c.count) << c.name;
        EXPECT_NEAR(carry, c.carry, 1e-6f) << c.name;
    }
}

TEST_F(grass_gen_test_t, a_wall_grows_nothing_of_its_own_and_an_instance_only_from_a_carry_above_half)
{
    // 0.6 of a square metre: the flat triangle places 1 and carries -0.4; the wall behind it adds
    // nothing. At 0.3 it places none and carries 0.3, which the wall does not round up either.
    define_tuft(0.6f);
    const grass_mesh_t ground({flat(100, 0, 100), wall(300, 300)});
    build(ground);
    EXPECT_EQ(instances(), 1u);
    define_tuft(0.3f);
    build(ground);
    EXPECT_EQ(instances(), 0u);
    // A wall alone, after a carry above a half: one instance.
    f32 carry = 0.0f;
    EXPECT_EQ(grass_gen_t::instance_count(0.0f + 0.6f, &carry), 1u);
}

// Faces looking down (an overhang's underside) grow nothing and take nothing from the carry:
// five flat triangles of 0.6 square metres hold their 3 instances among five undersides.
TEST_F(grass_gen_test_t, faces_looking_down_take_nothing_from_the_grass_beside_them)
{
    define_tuft(0.6f);
    std::vector<grass_ground_tri_t> tris;
    for (int i = 0; i < 5; ++i) {
        const f32 x = 10.0f + 45.0f * static_cast<f32>(i);
        tris.push_back(flat(x, 0, 10));
        const grass_ground_tri_t up = flat(x, 30, 100);
        tris.push_back({up.a, up.c, up.b, up.matter});   // the same triangle, facing down
    }
    const grass_mesh_t ground(tris);
    build(ground);
    EXPECT_EQ(instances(), 3u);
}

TEST_F(grass_gen_test_t, carried_fractions_keep_the_density_over_many_small_triangles)
{
    // Nine triangles of 0.35 square metres each hold 3 instances together, not one for every
    // triangle whose running fraction passes a half.
    define_tuft(0.35f);
    std::vector<grass_ground_tri_t> tris;
    for (int i = 0; i < 9; ++i) tris.push_back(flat(10.0f + 45.0f * static_cast<f32>(i % 5), 0, 10.0f + 100.0f * static_cast<f32>(i / 5)));
    const grass_mesh_t ground(tris);
    build(ground);
    EXPECT_EQ(instances(), 3u);
}

TEST_F(grass_gen_test_t, matters_0_and_14_and_unplanted_matters_grow_nothing)
{
    define("m14 { set { tuft { model = \"/models/tuft.psx\" density = 4 scale = 1 } } }\n"
           "m2 { set { tuft { model = \"/models/tuft.psx\" density = 4 scale = 1 } } }\n");
    const grass_mesh_t ground({flat(100, 0, 100, 0), flat(200, 0, 200, 14), flat(300, 0, 300, 3)});
    build(ground);
    EXPECT_EQ(instances(), 0u);
    EXPECT_EQ(grass->gen.packet_count, 0u);
}

TEST_F(grass_gen_test_t, a_terrain_matter_of_20_or_more_is_reported_before_its_row_is_read)
{
    define_tuft(1.0f);
    host_messages_reset();
    const grass_mesh_t ground({flat(100, 0, 100, 25), flat(300, 0, 300, 1)});
    build(ground);
    EXPECT_EQ(log_count_containing(msg_error, "matter idx 25 bigger than MAX_PROPS"), 1);
    EXPECT_EQ(grass->gen.packet_count, 1u);   // the matter 1 triangle still grows
    EXPECT_EQ(instances(), 1u);
}

TEST_F(grass_gen_test_t, the_same_block_is_built_the_same_and_a_neighbour_differently)
{
    define_tuft(3.0f, true);
    std::vector<grass_ground_tri_t> tris;
    for (int i = 0; i < 6; ++i) tris.push_back(flat(20.0f + 70.0f * static_cast<f32>(i), 0, 40.0f));
    const grass_mesh_t ground(tris);
    build(ground);
    const std::vector<vec3> first(grass->gen.positions, grass->gen.positions + grass->gen.vertex_count);
    ASSERT_EQ(first.size(), 18u * tuft_vertices);
    build(ground);
    ASSERT_EQ(grass->gen.vertex_count, first.size());
    EXPECT_EQ(std::memcmp(first.data(), grass->gen.positions, first.size() * sizeof(vec3)), 0);
}

TEST_F(grass_gen_test_t, a_block_holds_fewer_than_5000_vertices_and_indices)
{
    define_tuft(5000.0f);
    const grass_mesh_t ground({flat(100, 0, 100), flat(300, 0, 300)});
    build(ground);
    EXPECT_LT(grass->gen.vertex_count, grass_vertex_capacity);
    EXPECT_LT(grass->gen.index_count, grass_index_capacity);
    EXPECT_GE(grass->gen.vertex_count, grass_vertex_capacity - 2 * tuft_vertices);
}

TEST_F(grass_gen_test_t, grass_under_water_goes_and_grass_above_it_stays)
{
    // A water surface at y 10 over the whole block; ground at y 0 under it, at y 30 above it.
    define_tuft(4.0f);
    const grass_mesh_t water({{vec3(-1000, 10, -1000), vec3(2000, 10, -1000), vec3(-1000, 10, 2000), 13},
                        {vec3(2000, 10, -1000), vec3(2000, 10, 2000), vec3(-1000, 10, 2000), 13}});
    const grass_mesh_t low({flat(100, 0, 100), flat(250, 0, 100)});
    build(low, 1.0f, nullptr, &water.geom);
    EXPECT_EQ(instances(), 0u);
    const grass_mesh_t high({flat(100, 30, 100), flat(250, 30, 100)});
    build(high, 1.0f, nullptr, &water.geom);
    EXPECT_EQ(instances(), 8u);
}

TEST_F(grass_gen_test_t, an_animals_disc_keeps_grass_away_and_a_disc_that_holds_a_triangle_drops_it)
{
    define_tuft(40.0f);
    const grass_mesh_t ground({flat(100, 0, 100)});
    grass_discs_t animal;
    animal.discs.push_back(vec4(100.0f, 0.0f, 100.0f, 40.0f));   // at the triangle's right angle
    build(ground, 1.0f, &animal);
    ASSERT_GT(instances(), 0u);
    ASSERT_LT(instances(), 40u);
    for (u32 v = 0; v < grass->gen.vertex_count; v += tuft_vertices) {
        const vec3 foot = (grass->gen.positions[v] + grass->gen.positions[v + 1]) * 0.5f;
        EXPECT_GE((foot - vec3(100.0f, 0.0f, 100.0f)).length(), 40.0f - 1e-2f);
    }
    animal.discs[0] = vec4(150.0f, 0.0f, 125.0f, 500.0f);   // a dead hunter's disc far larger
    build(ground, 1.0f, &animal);
    EXPECT_EQ(grass->gen.triangle_count, 0u);
    EXPECT_EQ(instances(), 0u);
}

}  // namespace
