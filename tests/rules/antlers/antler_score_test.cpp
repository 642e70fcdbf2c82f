// Measuring and scoring antler pairs on the testkit's parts, whose bones sit at whole units: a
// unit is 0.787401557 inches. The sides' lengths and totals, the spreads, the simple score within
// its range, the lone and mixed simple antlers, and the keys written into a trophy record.
#include "rules/antlers/antler_score.h"

#include <cmath>

#include "tests/rules/antlers/antler_fixture.h"

namespace {

constexpr f32 inch = 0.787401557f;   // inches in a world unit

// "stag" as the testkit has it, "bare" with the one beam beam_bare (9 units, no anchors).
std::vector<antler_species_t> score_species()
{
    std::vector<antler_species_t> species = antler_test_species();
    antler_parts_set_t bare = antler_measured_set();
    bare.beams = {"beam_bare"};
    species.push_back({"bare", "male", bare});
    return species;
}

mat4 moved(f32 x, f32 y, f32 z)
{
    mat4 m = mat4::identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

const mat4 identity = mat4::identity();
const vec3 unit_scale(1, 1, 1);

class antler_score_test_t : public antler_fixture_t {
protected:
    void SetUp() override
    {
        antler_fixture_t::SetUp();
        start(score_species());
    }
    antler_t* bare(u32 side) { return make("bare", side, 5, 0, 1.0f, 1.0f); }
};

TEST_F(antler_score_test_t, an_antler_without_tines_totals_its_beam)
{
    const antler_t* a = bare(0);
    ASSERT_NE(a, nullptr);
    const antler_score_t score(a, nullptr, identity, identity, unit_scale);
    EXPECT_NEAR(score.left.beam_length, 9.0f * inch, 1e-4f);
    EXPECT_EQ(score.left.typical_count, 0u);
    EXPECT_EQ(score.left.atypical_count, 0u);
    EXPECT_EQ(score.left.typical_lengths, nullptr);
    EXPECT_NEAR(score.left.all_total, 9.0f * inch, 1e-4f);
    EXPECT_NEAR(score.total, 9.0f * inch, 1e-4f);
}

// Left beam at x -10, right at x +10, both 9 units along -z: tips (-10,0,-9) and (10,0,-9),
// inner points (no "inner" bone) at the attachments: both spreads 20 units.
TEST_F(antler_score_test_t, a_measured_pair_adds_both_spreads)
{
    const antler_t* l = bare(0);
    const antler_t* r = bare(1);
    ASSERT_TRUE(l && r);
    const antler_score_t score(l, r, moved(-10, 0, 0), moved(10, 0, 0), unit_scale);
    EXPECT_NEAR(score.tip_spread, 20.0f * inch, 1e-4f);
    EXPECT_NEAR(score.inner_spread, 20.0f * inch, 1e-4f);
    EXPECT_NEAR(score.total, (9.0f + 9.0f + 20.0f + 20.0f) * inch, 1e-3f);
}

TEST_F(antler_score_test_t, a_right_antler_alone_has_no_spreads)
{
    const antler_t* r = bare(1);
    ASSERT_NE(r, nullptr);
    const antler_score_t score(nullptr, r, identity, moved(10, 0, 0), unit_scale);
    EXPECT_EQ(score.tip_spread, 0.0f);
    EXPECT_EQ(score.inner_spread, 0.0f);
    EXPECT_EQ(score.left.all_total, 0.0f);
    EXPECT_NEAR(score.total, 9.0f * inch, 1e-4f);
}

TEST_F(antler_score_test_t, no_antlers_score_zero)
{
    const antler_score_t score(nullptr, nullptr, identity, identity, unit_scale);
    EXPECT_EQ(score.total, 0.0f);
}

// beam_long (20 units) with its two primary tines (tine_a 5 units or tine_b 7 units, each
// followed by what its own anchor grows) and every abnormal tine atypicality 1 gives (abnormal_a 3
// units, abnormal_b 4 units); the animal's scale 2 doubles every length, the tines' anchors turn
// nothing. Each length is the one of the part its node names, in list order.
TEST_F(antler_score_test_t, tine_lengths_follow_the_list_under_the_animal_scale)
{
    const antler_t* a = make("stag", 0, 21, 0, 1.0f, 1.0f);
    ASSERT_NE(a, nullptr);
    const antler_score_t score(a, nullptr, identity, identity, vec3(2, 2, 2));
    std::vector<f32> typical;
    std::vector<f32> atypical;
    for (u32 i = 0; i < a->node_count; ++i) {
        const auto* node = dynamic_cast<const antler_part_node_t*>(a->nodes[i]);
        if (!node) continue;
        const std::string name = node->part->model_name;
        if (name.find("tine_a") != std::string::npos) typical.push_back(5);
        if (name.find("tine_b") != std::string::npos) typical.push_back(7);
        if (name.find("abnormal_a") != std::string::npos) atypical.push_back(3);
        if (name.find("abnormal_b") != std::string::npos) atypical.push_back(4);
    }
    ASSERT_EQ(score.left.typical_count, typical.size());
    ASSERT_EQ(score.left.atypical_count, atypical.size());
    EXPECT_EQ(typical.size(), 5u);   // both primary tines and all three optional ones
    f32 sum = 2.0f * 20.0f * inch;
    EXPECT_NEAR(score.left.beam_length, 2.0f * 20.0f * inch, 1e-3f);
    for (size_t i = 0; i < typical.size(); ++i) {
        EXPECT_NEAR(score.left.typical_lengths[i], 2.0f * typical[i] * inch, 1e-3f) << i;
        sum += 2.0f * typical[i] * inch;
    }
    for (size_t i = 0; i < atypical.size(); ++i) {
        EXPECT_NEAR(score.left.atypical_lengths[i], 2.0f * atypical[i] * inch, 1e-3f) << i;
        sum += 2.0f * atypical[i] * inch;
    }
    EXPECT_NEAR(score.left.all_total, sum, 1e-2f);
    EXPECT_NEAR(score.total, sum, 1e-2f);
}

// Uniform antler scale s: size = s sqrt(3); the range 10:160 is reached at s 0.49 and 1.3.
struct simple_case_t {
    const char* name;
    f32 scale;
    f32 score;
};
const simple_case_t simple_cases[] = {
    {"below_the_low_length_scores_low", 0.3f, 10.0f},
    {"at_the_low_length", 0.49f, 10.0f},
    {"halfway", 0.895f, 85.0f},
    {"at_the_high_length", 1.3f, 160.0f},
    {"above_the_high_length_scores_high", 3.0f, 160.0f},
};

TEST_F(antler_score_test_t, a_simple_pair_scores_within_the_range)
{
    for (const simple_case_t& c : simple_cases) {
        SCOPED_TRACE(c.name);
        const vec3 s(c.scale, c.scale, c.scale);
        const antler_t* l = make("roe", 0, 1, 0, 0.0f, 0.0f, s);
        const antler_t* r = make("roe", 1, 2, 0, 0.0f, 0.0f, s);
        ASSERT_TRUE(l && r);
        const antler_score_t score(l, r, moved(-10, 0, 0), moved(10, 0, 0), unit_scale);
        EXPECT_NEAR(score.left.simple_score, c.score, 1e-2f);
        EXPECT_NEAR(score.right.simple_score, c.score, 1e-2f);
        EXPECT_NEAR(score.total, 2.0f * c.score, 2e-2f);
        EXPECT_EQ(score.tip_spread, 0.0f);
        EXPECT_EQ(score.inner_spread, 0.0f);
        EXPECT_EQ(score.left.all_total, 0.0f);
    }
}

// The animal's scale multiplies the antler's: 0.5 x 1.79 is the halfway size.
TEST_F(antler_score_test_t, the_animal_scale_sizes_a_simple_antler)
{
    const antler_t* l = make("roe", 0, 1, 0, 0.0f, 0.0f, vec3(0.5f, 0.5f, 0.5f));
    const antler_t* r = make("roe", 1, 1, 0, 0.0f, 0.0f, vec3(0.5f, 0.5f, 0.5f));
    ASSERT_TRUE(l && r);
    const antler_score_t score(l, r, identity, identity, vec3(1.79f, 1.79f, 1.79f));
    EXPECT_NEAR(score.left.simple_score, 85.0f, 1e-2f);
}

// A simple antler without a simple partner on the left is scored by its simple score alone.
TEST_F(antler_score_test_t, a_lone_or_mixed_simple_antler_keeps_its_simple_score)
{
    const vec3 high(1.3f, 1.3f, 1.3f);
    const antler_t* simple_left = make("roe", 0, 1, 0, 0.0f, 0.0f, high);
    const antler_t* simple_right = make("roe", 1, 1, 0, 0.0f, 0.0f, high);
    const antler_t* measured_left = bare(0);
    ASSERT_TRUE(simple_left && simple_right && measured_left);
    {
        SCOPED_TRACE("left alone");
        const antler_score_t score(simple_left, nullptr, identity, identity, unit_scale);
        EXPECT_NEAR(score.left.simple_score, 160.0f, 1e-2f);
        EXPECT_NEAR(score.total, 160.0f, 1e-2f);
    }
    {
        SCOPED_TRACE("right alone");
        const antler_score_t score(nullptr, simple_right, identity, identity, unit_scale);
        EXPECT_NEAR(score.right.simple_score, 160.0f, 1e-2f);
        EXPECT_NEAR(score.total, 160.0f, 1e-2f);
    }
    {
        SCOPED_TRACE("beside a measured left");
        const antler_score_t score(measured_left, simple_right, moved(-10, 0, 0), moved(10, 0, 0), unit_scale);
        EXPECT_NEAR(score.right.simple_score, 160.0f, 1e-2f);
        EXPECT_EQ(score.tip_spread, 0.0f);
        EXPECT_NEAR(score.total, 9.0f * inch + 160.0f, 1e-2f);
    }
}

// The keys go into the side children that exist; the record gets the pair's values.
TEST_F(antler_score_test_t, write_score_fills_the_existing_sides_and_the_record)
{
    const antler_t* a = make("stag", 0, 21, 0, 1.0f, 1.0f);
    const antler_t* r = bare(1);
    ASSERT_TRUE(a && r);
    const antler_score_t score(a, r, moved(-10, 0, 0), moved(10, 0, 0), unit_scale);
    def_obj_t record("trophy");
    def_obj_t* left = def_pool_t::new_object("left_antler");
    ASSERT_NE(left, nullptr);
    ASSERT_TRUE(record.add_object(left));
    score.write_score(&record);
    EXPECT_EQ(record.find("right_antler"), nullptr);
    EXPECT_FLOAT_EQ(left->get_real("beam_length"), score.left.beam_length);
    ASSERT_EQ(left->get_int("typical_tynes_count"), static_cast<i32>(score.left.typical_count));
    for (u32 i = 0; i < score.left.typical_count; ++i)
        EXPECT_FLOAT_EQ(left->get_real("typical_tyne_length", -1.0f, static_cast<i32>(i)), score.left.typical_lengths[i]);
    ASSERT_EQ(left->get_int("atypical_tynes_count"), static_cast<i32>(score.left.atypical_count));
    for (u32 i = 0; i < score.left.atypical_count; ++i)
        EXPECT_FLOAT_EQ(left->get_real("atypical_tyne_length", -1.0f, static_cast<i32>(i)), score.left.atypical_lengths[i]);
    EXPECT_FLOAT_EQ(left->get_real("typical_total"), score.left.typical_total);
    EXPECT_FLOAT_EQ(left->get_real("atypical_total"), score.left.atypical_total);
    EXPECT_FLOAT_EQ(left->get_real("all_total"), score.left.all_total);
    EXPECT_NE(left->find_key("simple_score"), nullptr);
    EXPECT_FLOAT_EQ(record.get_real("tip_spread"), score.tip_spread);
    EXPECT_FLOAT_EQ(record.get_real("inner_spread"), score.inner_spread);
    EXPECT_FLOAT_EQ(record.get_real("antlers_score_total"), score.total);
    EXPECT_GT(score.tip_spread, 0.0f);
}

}  // namespace
