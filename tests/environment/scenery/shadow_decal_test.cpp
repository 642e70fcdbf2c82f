// Shadow decals: the box a model casts, the ground triangles clipped into it, the suns and
// grounds that take no shadow, the node's vertex capacity and the distance fade.
#include "environment/scenery/shadow_decal.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/world/collision/cd_test_helpers.h"
#include "tolv/engine.h"
#include "world/collision/cd_geo_box.h"

namespace {

// Flat ground: a box 4000 x 1000 x 4000 whose top face is y = 0 and whose bottom lies below
// every shadow box of these tests.
cd_geo_box_t* make_ground(i32 matter)
{
    auto* g = new cd_geo_box_t();
    const vec3 size(4000.0f, 1000.0f, 4000.0f);
    EXPECT_TRUE(g->build_box(&size, nullptr, matter, -1));
    g->xf.position = vec3(0.0f, -500.0f, 0.0f);
    return g;
}

vec3 unit(vec3 v)
{
    (void)v.normalize();
    return v;
}

// A lamp post of footprint 10 x 100 at (300, 0, 200), lit from +z.
shadow_cast_t lamp(f32 sun_y, bool centred = false)
{
    shadow_cast_t c;
    c.position = vec3(300.0f, 0.0f, 200.0f);
    c.foot_width = 10;
    c.foot_depth = 100;
    c.centered = centred;
    c.sun = unit(vec3(0.0f, sun_y, std::sqrt(1.0f - sun_y * sun_y)));
    c.away_from_sun = vec3(0.0f, 0.0f, -1.0f);
    return c;
}

// A node keeps the prototype that draws it, which the engine makes: the engine is bound.
class shadow_decal_test_t : public cd_fixture_t {
protected:
    void SetUp() override
    {
        cd_fixture_t::SetUp();
        ASSERT_TRUE(tolv_engine_bind(host_module()));
    }
};

TEST_F(shadow_decal_test_t, a_high_sun_casts_the_footprint_onto_the_ground_away_from_the_sun)
{
    cd_geo_box_t* ground = make_ground(3);
    shadow_decal_t node;
    ASSERT_TRUE(node.reserve(256));
    ASSERT_TRUE(node.build(ground, lamp(0.9f)));
    ASSERT_GE(node.vertex_count, 3u);
    ASSERT_EQ(node.index_count % 3, 0u);
    // Half depth 50 x 0.3 / 0.9: the box lies from z = 200 back to 200 - 33.3, 5 either side in x.
    const f32 depth = 2.0f * 50.0f * 0.3f / 0.9f;
    for (u32 i = 0; i < node.vertex_count; ++i) {
        const vec3& p = node.positions[i];
        EXPECT_NEAR(p.y, 0.0f, 1e-3f);
        EXPECT_GE(p.x, 295.0f - 1e-3f);
        EXPECT_LE(p.x, 305.0f + 1e-3f);
        EXPECT_LE(p.z, 200.0f + 1e-3f);
        EXPECT_GE(p.z, 200.0f - depth - 1e-3f);
        EXPECT_GE(node.uvs[i][0], -1e-4f);
        EXPECT_LE(node.uvs[i][0], 1.0f + 1e-4f);
        EXPECT_EQ(node.colours[i] >> 24, 255u);
    }
    for (u32 i = 0; i < node.index_count; ++i) EXPECT_LT(node.indices[i], node.vertex_count);
    EXPECT_NEAR(node.sphere.centre.z, 200.0f - depth * 0.5f, 0.5f);
    EXPECT_NEAR(node.sphere.centre.x, 300.0f, 0.5f);
    // The fade rewrites every colour's alpha.
    node.set_alpha(100);
    for (u32 i = 0; i < node.vertex_count; ++i) EXPECT_EQ(node.colours[i] >> 24, 100u);
    ground->release(1);
}

TEST_F(shadow_decal_test_t, a_centred_shadow_lies_under_the_model_shifted_by_half_its_smaller_side)
{
    cd_geo_box_t* ground = make_ground(3);
    shadow_decal_t node;
    ASSERT_TRUE(node.reserve(256));
    ASSERT_TRUE(node.build(ground, lamp(0.9f, true)));
    EXPECT_NEAR(node.sphere.centre.z, 200.0f - 5.0f, 0.5f);
    ground->release(1);
}

struct no_shadow_case_t {
    const char* name;
    f32 sun_y;
    i32 foot_width;
    i32 matter;
};

const no_shadow_case_t no_shadow_cases[] = {
    {"sun_below_0_174", 0.17f, 10, 3},
    {"no_footprint", 0.9f, 0, 3},
    {"ground_of_matter_0", 0.9f, 10, 0},
    {"ground_of_matter_14", 0.9f, 10, 14},
};

class shadow_decal_none_t : public shadow_decal_test_t, public testing::WithParamInterface<no_shadow_case_t> {};

TEST_P(shadow_decal_none_t, builds_nothing_and_leaves_the_node_empty)
{
    const no_shadow_case_t& c = GetParam();
    cd_geo_box_t* ground = make_ground(c.matter);
    shadow_decal_t node;
    ASSERT_TRUE(node.reserve(256));
    ASSERT_TRUE(node.build(ground, lamp(0.9f)) == (c.matter == 3)) << "the ground itself takes shadows";
    shadow_cast_t cast = lamp(c.sun_y);
    cast.foot_width = c.foot_width;
    EXPECT_FALSE(node.build(ground, cast));
    EXPECT_EQ(node.vertex_count, 0u);
    EXPECT_EQ(node.index_count, 0u);
    ground->release(1);
}

INSTANTIATE_TEST_SUITE_P(cases, shadow_decal_none_t, testing::ValuesIn(no_shadow_cases),
                         [](const testing::TestParamInfo<no_shadow_case_t>& i) { return std::string(i.param.name); });

TEST_F(shadow_decal_test_t, a_node_never_holds_more_than_its_capacity)
{
    cd_geo_box_t* ground = make_ground(3);
    shadow_decal_t tiny;
    EXPECT_FALSE(tiny.reserve(4));
    ASSERT_TRUE(tiny.reserve(5));
    // A wide footprint reaches two ground triangles: the first is clipped to four corners and
    // fills the node past its limit, so the second is not taken.
    shadow_cast_t wide = lamp(0.9f);
    wide.foot_width = 400;
    wide.foot_depth = 400;
    ASSERT_TRUE(tiny.build(ground, wide));
    EXPECT_LE(tiny.vertex_count, 5u);
    EXPECT_LE(tiny.index_count, 3u * 5u);
    shadow_decal_t roomy;
    ASSERT_TRUE(roomy.reserve(512));
    ASSERT_TRUE(roomy.build(ground, wide));
    EXPECT_GT(roomy.vertex_count, tiny.vertex_count);
    ground->release(1);
}

TEST(shadow_decal_fade_t, opaque_near_fading_to_nothing_far)
{
    const struct {
        f32 d2;
        u8 alpha;
    } cases[] = {{0.0f, 255}, {9000000.0f, 255}, {12000000.0f, 146}, {15999999.0f, 0}, {16000000.0f, 0}, {2e7f, 0}};
    for (const auto& c : cases) EXPECT_EQ(shadow_decal_t::fade_alpha(c.d2, 9000000.0f, 16000000.0f), c.alpha) << c.d2;
}

}  // namespace
