// Antler generation: the display list a seed draws on the testkit's parts, its reproduction from
// the written description, the probabilities' extremes, the abnormal passes over the beam, the
// draw that a choice among one item still spends, the choice among none, and the simple antler.
#include "rules/antlers/antler.h"

#include "rules/antlers/antler_parts_cache.h"
#include "tests/rules/antlers/antler_fixture.h"
#include "tolv/randomizer.h"

namespace {

using antler_test_t = antler_fixture_t;

// Seed 7 on beam_long with typicality 0.5 and atypicality 0.35. The first draws of
// randomizer_t(7): 0.2965 0.9782 0.4099 0.8874 0.1465 0.5479 0.2830 0.4495 0.9733 0.9277 0.5549
// 0.0997 0.1310 0.0907 0.4000 0.3006 0.6632 0.4777 0.7497 0.3786. Worked by hand (a choice among
// three takes trunc(2r): tine_a below 0.5, else tine_b; abnormal_a, else abnormal_b):
//   pr0: 0.2965 tine_a; its ab0 0.9782 no         pr1: 0.4099 tine_a; its ab0 0.8874 no
//   nr0: 0.1465 grows, 0.5479 tine_b; beam ab0 0.2830 yes 0.4495 abnormal_a, ab1 0.9733 no
//   nr1: 0.9277 no; beam ab0 0.5549 no, ab1 0.0997 yes 0.1310 abnormal_a
//   nr2: 0.0907 grows, 0.4000 tine_a; its ab0 0.3006 yes 0.6632 abnormal_b; beam ab0 0.4777 no,
//        ab1 0.7497 no
//   material: 0.3786, trunc(0.757) = 0: the first left material.
TEST_F(antler_test_t, a_seed_draws_its_golden_list_and_material)
{
    start();
    const antler_t* a = make("stag", 0, 7, 0, 0.5f, 0.35f);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(antler_list_text(a), "T beam_long [ T tine_a ] [ T tine_a ] [ T tine_b ] [ T abnormal_a ]"
                                   " [ T abnormal_a ] [ T tine_a [ T abnormal_b ] ]");
    EXPECT_EQ(antler_material_name(a), "/materials/antler_l0.mat");
    EXPECT_EQ(a->normal_tine_count, 4u);
    EXPECT_EQ(a->abnormal_tine_count, 3u);
}

// Rebuilding from the description that write_description wrote gives the same list and material.
TEST_F(antler_test_t, a_written_description_rebuilds_the_same_antler)
{
    start();
    const antler_t* first = make("stag", 1, 90210, 1, 0.6f, 0.45f, vec3(1.1f, 0.9f, 1.2f), vec3(5, -10, 15));
    ASSERT_NE(first, nullptr);
    def_obj_t animal("animal");
    ASSERT_TRUE(animal.set_value("species", "stag") && animal.set_value("type", "male"));
    def_obj_t description("right_antler");
    ASSERT_TRUE(server.write_antler_description(first, &description));
    EXPECT_STREQ(description.get_value("score_type"), "measured");
    make("stag", 0, 1, 0, 1.0f, 1.0f);   // other antlers between do not matter
    const antler_t* again = keep(server.create_from_description(&animal, &description, 1));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(antler_list_text(again), antler_list_text(first));
    EXPECT_EQ(again->material, first->material);
    EXPECT_EQ(again->scale, first->scale);
    EXPECT_EQ(again->rotation, first->rotation);
    EXPECT_EQ(again->typicality, first->typicality);
    EXPECT_EQ(again->atypicality, first->atypicality);
    const auto* root_first = dynamic_cast<const antler_transform_node_t*>(first->nodes[0]);
    const auto* root_again = dynamic_cast<const antler_transform_node_t*>(again->nodes[0]);
    ASSERT_TRUE(root_first && root_again);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(root_again->transform.m.m[r][c], root_first->transform.m.m[r][c]);
}

// On beam_long: two primary anchors, three optional ones, two abnormal anchors on the beam and
// one on tine_a (the choice among tine_a, tine_b, tine_b picks tine_a for r below 0.5).
struct extreme_case_t {
    const char* name;
    f32 typicality, atypicality;
    u32 normal_tines;     // placed
    bool abnormal;        // any abnormal tine placed
};
const extreme_case_t extreme_cases[] = {
    {"nothing_optional_grows_but_the_primary_tines", 0.0f, 0.0f, 2, false},
    {"typicality_0_grows_no_optional_tine", 0.0f, 1.0f, 2, true},
    {"atypicality_0_grows_no_abnormal_tine", 1.0f, 0.0f, 5, false},
    {"everything_grows", 1.0f, 1.0f, 5, true},
};

TEST_F(antler_test_t, the_probabilities_at_their_extremes)
{
    start();
    for (const extreme_case_t& c : extreme_cases) {
        for (u32 seed : {1u, 2u, 3u, 1000u}) {
            SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
            const antler_t* a = make("stag", 0, seed, 0, c.typicality, c.atypicality);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->normal_tine_count, c.normal_tines);
            EXPECT_EQ(a->abnormal_tine_count > 0, c.abnormal);
        }
    }
}

// With typicality 0 the list is the two primary groups and then the beam's own abnormal groups:
// three passes (one per "nr" anchor) over its two "ab" anchors, six groups at atypicality 1.
TEST_F(antler_test_t, three_optional_anchors_give_three_abnormal_passes_over_the_beam)
{
    antler_parts_set_t kit = antler_measured_set();
    kit.normal_tynes = {"tine_b"};       // no anchors of its own
    kit.abnormal_tynes = {"abnormal_a"};
    start({{"stag", "male", kit}});
    const antler_t* a = make("stag", 0, 4, 0, 0.0f, 1.0f);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(antler_list_text(a), "T beam_long [ T tine_b ] [ T tine_b ]"
                                   " [ T abnormal_a ] [ T abnormal_a ] [ T abnormal_a ]"
                                   " [ T abnormal_a ] [ T abnormal_a ] [ T abnormal_a ]");
    EXPECT_EQ(a->abnormal_tine_count, 6u);
    const antler_t* short_beam = make("stag", 0, 4, 1, 0.0f, 1.0f);   // beam_short: no "nr" anchor
    ASSERT_NE(short_beam, nullptr);
    EXPECT_EQ(antler_list_text(short_beam), "T beam_short [ T tine_b ]");
}

// beam_short: pr0 carries a tine, the only tine (tine_a) has one "ab" anchor, and there is no
// "nr" anchor. Draws: 1 the tine's choice (r x 0), 2 its abnormal anchor's chance (fails at 0),
// 3 the material's choice among three. Seed 8 is one whose second and third draws pick different
// materials, so a skipped choice would show.
TEST_F(antler_test_t, a_choice_among_one_still_spends_its_draw)
{
    antler_parts_set_t kit = antler_measured_set();
    kit.normal_tynes = {"tine_a"};
    start({{"stag", "male", kit}});
    const u32 seed = 8;
    randomizer_t oracle(seed);
    const f32 draws[3] = {oracle.rand(), oracle.rand(), oracle.rand()};
    const auto material_at = [](f32 r) { return static_cast<int>(r * 2.0f); };
    ASSERT_NE(material_at(draws[1]), material_at(draws[2])) << "pick a seed whose draws differ";
    const antler_t* a = make("stag", 0, seed, 1, 0.0f, 0.0f);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(antler_list_text(a), "T beam_short [ T tine_a ]");
    EXPECT_EQ(antler_material_name(a), "/materials/antler_l" + std::to_string(material_at(draws[2])) + ".mat");
}

// Without normal or abnormal tines listed, the anchors are skipped after the draws they make.
TEST_F(antler_test_t, a_choice_among_none_skips_the_anchor)
{
    antler_parts_set_t kit = antler_measured_set();
    kit.normal_tynes.clear();
    kit.abnormal_tynes.clear();
    start({{"stag", "male", kit}});
    const antler_t* a = make("stag", 0, 9, 0, 1.0f, 1.0f);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(antler_list_text(a), "T beam_long");
    EXPECT_EQ(a->normal_tine_count, 0u);
    EXPECT_EQ(a->abnormal_tine_count, 0u);
}

TEST_F(antler_test_t, a_simple_antler_is_its_root_and_one_part)
{
    start();
    const antler_t* a = make("roe", 1, 77, 0, 1.0f, 1.0f, vec3(2, 2, 2));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(antler_list_text(a), "T simple_a");
    EXPECT_EQ(a->simple, 1u);
    EXPECT_EQ(a->main_beam, nullptr);
    EXPECT_EQ(antler_material_name(a), "/materials/antler_simple_r.mat");
    def_obj_t description("left_antler");
    ASSERT_TRUE(a->write_description(&description));
    EXPECT_STREQ(description.get_value("score_type"), "simple");
}

}  // namespace
