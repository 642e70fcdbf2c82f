// Challenges against the running host and cache: the maximum of a mission, the medals at their
// thresholds, the tier totals, and maxima that cannot be read.
#include "module/challenges.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "module/base/host_table.h"
#include "module/pprofile.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/def_loader.h"

namespace {

const char* const game_def = "species { deer { score_max = 200 } boar { score_max = 100 } }\n";

// One tier, one challenge. S = 100 (a deer of score 200: ceil(200 / 200 x 75 + 25)),
// B = 2 checkpoints x 5 + sniper 20 + the deer's bonus tag 20 = 50.
// Thresholds: gold N(0.8 x 50 + 0.8 x 100) = 120, silver N(80) = 80, bronze N(50) = 50.
const char* const mission_s100_b50 =
    "checkpoints { cp00 { } cp01 { } }\n"
    "goals { bonus_sniper = true bonus_stealth = false slot0 = \"deer\" slot1 = \"\" slot2 = \"\" }\n"
    "animals { animal00 { species = \"deer\" score = 200.0 bonus_tag = true } }\n";

const std::string gold20 = "<img src=/materials/ui/ingame/m_gold.mat width=20 height=20 color=ffffffff>";
const std::string silver20 = "<img src=/materials/ui/ingame/m_silver.mat width=20 height=20 color=ffffffff>";
const std::string bronze20 = "<img src=/materials/ui/ingame/m_bronze.mat width=20 height=20 color=ffffffff>";
const std::string gold17 = "<img src=/materials/ui/ingame/m_gold.mat width=17 height=17 color=ffffffff>";
const std::string silver17 = "<img src=/materials/ui/ingame/m_silver.mat width=17 height=17 color=ffffffff>";
const std::string bronze17 = "<img src=/materials/ui/ingame/m_bronze.mat width=17 height=17 color=ffffffff>";

class challenges_test_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        ASSERT_TRUE(def_loader_register());
        write_file("/defs/game.def", game_def);
        write_file("/defs/challenges.def", "tier00 { challenge00 = \"/missions/c1.def\" }\n");
        write_file("/missions/c1.def", mission_s100_b50);
    }

    void TearDown() override
    {
        EXPECT_EQ(host_cache_items(nullptr, 0), 0) << "items left in the cache";
        def_loader_unregister();
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
};

struct award_case_t {
    const char* name;
    i32 score;
    i32 award;            // tier award after recording
    const char* image;    // challenge medal
    bool next;            // next_award's answer
    i32 points;           // points still needed
    const std::string* next_image;
};
const std::string none;
const award_case_t award_cases[] = {
    {"below_bronze", 49, award_none, "", true, 1, &bronze20},
    {"at_bronze", 50, award_bronze, bronze17.c_str(), true, 30, &silver20},
    {"below_silver", 79, award_bronze, bronze17.c_str(), true, 1, &silver20},
    {"at_silver", 80, award_silver, silver17.c_str(), true, 40, &gold20},
    {"below_gold", 119, award_silver, silver17.c_str(), true, 1, &gold20},
    {"at_gold", 120, award_gold, gold17.c_str(), false, 0, &none},
};
class challenges_award_t : public challenges_test_t, public testing::WithParamInterface<award_case_t> {};

TEST_P(challenges_award_t, a_score_at_a_threshold_earns_its_medal)
{
    const award_case_t& c = GetParam();
    pprofile_t p;
    EXPECT_TRUE(p.record_challenge(0, 0, c.score));
    EXPECT_EQ(p.tier_score(0, 0), c.score);
    EXPECT_EQ(p.tier_award(0), c.award);
    EXPECT_STREQ(p.challenge_award_image(0, 0), c.image);
    i32 points = -99;
    char text[128] = "x";
    EXPECT_EQ(p.next_award(0, &points, text, sizeof text), c.next);
    EXPECT_EQ(points, c.points);
    EXPECT_EQ(std::string(text), *c.next_image);
}
INSTANTIATE_TEST_SUITE_P(cases, challenges_award_t, testing::ValuesIn(award_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(challenges_test_t, thresholds_round_halves_to_even)
{
    // S = 101 (deer score 201: ceil(100.375)), B = 0: bronze N(50.5) = 50, silver N(80.8) = 81.
    write_file("/missions/c1.def", "goals { slot0 = \"deer\" }\nanimals { a { species = \"deer\" score = 201 } }\n");
    i32 s = 0;
    i32 b = 0;
    ASSERT_TRUE(challenge_maximum("/missions/c1.def", &s, &b));
    EXPECT_EQ(s, 101);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(bronze_threshold(101), 50);
    EXPECT_EQ(bronze_threshold(103), 52);   // 51.5 goes to the even 52
    EXPECT_EQ(silver_threshold(101), 81);
    pprofile_t p;
    EXPECT_TRUE(p.record_challenge(0, 0, 50));
    EXPECT_EQ(p.tier_award(0), award_bronze);
}

TEST_F(challenges_test_t, a_result_not_above_the_best_changes_nothing)
{
    pprofile_t p;
    EXPECT_TRUE(p.record_challenge(0, 0, 80));
    const struct { i32 score; } rows[] = {{80}, {60}, {0}, {-5}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.score);
        EXPECT_FALSE(p.record_challenge(0, 0, r.score));
        EXPECT_EQ(p.tier_score(0, 0), 80);
        EXPECT_EQ(p.tier_award(0), award_silver);
    }
    pprofile_t fresh;
    EXPECT_FALSE(fresh.record_challenge(0, 0, 0));
    EXPECT_EQ(fresh.tier_score(0, 0), -1);
    EXPECT_EQ(fresh.data.find("challenges"), nullptr);
}

// Species tags: which animal each tag takes. Trophy points with deer score_max 200, boar 100:
// deer 190 -> 97, deer 180 -> 93, deer 150 -> 82, boar 100 -> 100, boar 50 -> 63.
struct tag_case_t {
    const char* name;
    const char* mission;
    i32 score;
    i32 bonus;
    const char* integrity;   // expected integrity report, or null
};
const tag_case_t tag_cases[] = {
    {"named_tag_before_star_and_star_skips_the_taken",
     "goals { slot0 = \"deer\" slot1 = \"*\" slot2 = \"\" }\n"
     "animals { a { species = \"deer\" score = 150 } b { species = \"deer\" score = 180 bonus_tag = true }"
     " c { species = \"boar\" score = 50 } }\n",
     93 + 82, 20, nullptr},
    {"star_in_the_first_slot_still_comes_after_the_named_tag",
     "goals { slot0 = \"*\" slot1 = \"deer\" }\n"
     "animals { a { species = \"deer\" score = 190 } b { species = \"boar\" score = 50 } }\n",
     97 + 63, 0, nullptr},
    {"equal_scores_take_the_later_animal",
     "goals { slot0 = \"deer\" }\n"
     "animals { a { species = \"deer\" score = 150 } b { species = \"deer\" score = 150 bonus_tag = true } }\n",
     82, 20, nullptr},
    {"species_compare_without_case",
     "goals { slot0 = \"BOAR\" }\nanimals { a { species = \"Boar\" score = 100 } }\n", 100, 0, nullptr},
    {"a_tag_without_an_animal_is_reported",
     "goals { slot0 = \"deer\" slot1 = \"deer\" bonus_timelimit = true bonus_vitalspine = true }\n"
     "animals { a { species = \"deer\" score = 180 } }\n",
     93, 40, "[mission integrity] no animal for tag 1 'deer' in /missions/c1.def"},
    {"a_species_without_a_score_counts_nothing",
     "goals { slot0 = \"elk\" slot1 = \"deer\" }\n"
     "animals { a { species = \"elk\" score = 1 bonus_tag = true } b { species = \"deer\" score = 200 } }\n",
     100, 20, nullptr},
    {"checkpoints_count_five_each",
     "checkpoints { a { } b { } c { } }\ngoals { }\nanimals { }\n", 0, 15, nullptr},
};
class challenges_tag_t : public challenges_test_t, public testing::WithParamInterface<tag_case_t> {};

TEST_P(challenges_tag_t, each_tag_takes_the_best_animal_left)
{
    const tag_case_t& c = GetParam();
    write_file("/missions/c1.def", c.mission);
    c_item_t* held = tw_mm_map("/missions/c1.def", challenges_map_flags);   // one mapping for both reads
    i32 s = -1;
    i32 b = -1;
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(challenge_maximum("/missions/c1.def", &s, &b));
        EXPECT_EQ(s, c.score);
        EXPECT_EQ(b, c.bonus);
    }
    if (c.integrity) { EXPECT_EQ(log_count(msg_error, c.integrity), 1); }   // once per mapped file
    EXPECT_EQ(log_count_containing(msg_error, "[mission integrity]"), c.integrity ? 1 : 0);
    tw_ci_dec_refs(held);
}
INSTANTIATE_TEST_SUITE_P(cases, challenges_tag_t, testing::ValuesIn(tag_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Maxima that cannot be read: the result is kept, the award stays, no medal is shown.
struct unreadable_case_t {
    const char* name;
    const char* file;       // file to replace ("" content removes it)
    const char* content;
    const char* report;
};
const unreadable_case_t unreadable_cases[] = {
    {"missing_mission", "/missions/c1.def", nullptr, "[challenge_maximum] cannot read /missions/c1.def"},
    {"missing_game_defs", "/defs/game.def", nullptr, "[challenge_maximum] cannot read /defs/game.def"},
    {"no_goals", "/missions/c1.def", "animals { }\n", "cannot find goals section in challenge '/missions/c1.def'"},
    {"no_animals", "/missions/c1.def", "goals { slot0 = \"deer\" }\n",
     "cannot find animals section in challenge '/missions/c1.def'"},
    {"damaged_mission", "/missions/c1.def", "goals { slot0 = ", nullptr},
    {"tier_without_challenges", "/defs/challenges.def", "tier00 { }\n",
     "[pprofile_t] tier 0 has no challenges in /defs/challenges.def"},
    {"missing_challenge_list", "/defs/challenges.def", nullptr, "[pprofile_t] cannot read /defs/challenges.def"},
};
class challenges_unreadable_t : public challenges_test_t, public testing::WithParamInterface<unreadable_case_t> {};

TEST_P(challenges_unreadable_t, never_award_gold_and_leave_the_award_as_it_was)
{
    const unreadable_case_t& c = GetParam();
    if (c.content) write_file(c.file, c.content);
    else std::remove((data_dir + c.file).c_str());
    const i32 before_rows[] = {award_none, award_bronze};
    for (const i32 before : before_rows) {
        SCOPED_TRACE(before);
        pprofile_t p;
        if (before != award_none) p.get_object("challenges")->set_int("tier_award", before, 0);
        EXPECT_TRUE(p.record_challenge(0, 0, 500));   // far above any reachable gold
        EXPECT_EQ(p.tier_award(0), before);
        EXPECT_EQ(log_count(msg_error, "[pprofile_t] tier 0 cannot be rated; its award stays " + std::to_string(before)), 1);
        EXPECT_EQ(p.tier_score(0, 0), 500);
        EXPECT_STREQ(p.challenge_award_image(0, 0), "");
        i32 points = -1;
        char text[128] = "x";
        EXPECT_FALSE(p.next_award(0, &points, text, sizeof text));
        EXPECT_EQ(points, 0);
        EXPECT_STREQ(text, "");
    }
    if (c.report) { EXPECT_GE(log_count(msg_error, c.report), 1); }
}
INSTANTIATE_TEST_SUITE_P(cases, challenges_unreadable_t, testing::ValuesIn(unreadable_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(challenges_test_t, totals_count_played_challenges_of_open_tiers)
{
    write_file("/defs/challenges.def",
               "tier00 { challenge00 = \"/missions/c1.def\" challenge01 = \"/missions/c1.def\" challenge02 = \"/missions/c1.def\" }\n"
               "tier01 { challenge00 = \"/missions/c1.def\" }\n");
    pprofile_t p;
    EXPECT_EQ(p.tier_score(0, -1), 0);
    EXPECT_EQ(p.tier_score(-1, -1), 0);   // tier 0 counts even without an award; unplayed adds nothing
    def_obj_t* results = p.get_object("challenges");
    results->set_int("t00c00", 30);
    results->set_int("t00c02", 15);
    results->set_int("t01c00", 70);
    results->set_int("t05c00", 1000);   // not a challenge of the list
    EXPECT_EQ(p.tier_score(0, 1), -1);
    EXPECT_EQ(p.tier_score(0, -1), 45);
    EXPECT_EQ(p.tier_score(1, -1), 70);
    EXPECT_EQ(p.tier_score(-1, -1), 45);   // tier 1 is closed
    results->set_int("tier_award", award_bronze, 0);
    EXPECT_EQ(p.tier_score(-1, -1), 115);

    // Tier maximum: three challenges of S 100, B 50 each.
    i32 s = 0;
    i32 b = 0;
    ASSERT_TRUE(p.tier_maximum(0, &s, &b));
    EXPECT_EQ(s, 300);
    EXPECT_EQ(b, 150);
}

// Unplayed challenges add nothing to a tier's total, so the medal arithmetic sees only what was
// scored: three challenges of S 100 give a bronze threshold of N(0.5 x 300) = 150.
TEST_F(challenges_test_t, unplayed_challenges_neither_lower_the_total_nor_raise_the_points_needed)
{
    write_file("/defs/challenges.def", "tier00 { challenge00 = \"/missions/c1.def\" challenge01 = "
                                       "\"/missions/c1.def\" challenge02 = \"/missions/c1.def\" }\n");
    pprofile_t p;
    i32 points = -1;
    char text[128];
    ASSERT_TRUE(p.next_award(0, &points, text, sizeof text));
    EXPECT_EQ(points, 150);                       // not 153: an untouched tier needs the threshold
    EXPECT_EQ(std::string(text), bronze20);
    EXPECT_TRUE(p.record_challenge(0, 1, 150));   // two challenges still unplayed
    EXPECT_EQ(p.tier_score(0, -1), 150);
    EXPECT_EQ(p.tier_award(0), award_bronze);     // the threshold met exactly earns the medal
}

// A profile's best scores and a challenge's animals may hold numbers of any size: the totals,
// maxima, thresholds and the points still needed stay within the integer range, the largest
// standing for anything beyond it, and the medal follows from them.
TEST_F(challenges_test_t, scores_of_any_size_give_totals_and_thresholds_within_the_integers)
{
    // A deer of score 1e9 earns N(1e9 / 200 x 75 + 25) points, about 3.75e8, three tags a challenge.
    write_file("/missions/c2.def", "goals { slot0 = \"deer\" slot1 = \"*\" slot2 = \"*\" bonus_sniper = true }\n"
                                   "animals { a0 { species = \"deer\" score = 1e9 } a1 { species = \"deer\" score = 1e9 }"
                                   " a2 { species = \"deer\" score = 1e9 } }\n");
    std::string list = "tier00 {";
    for (int c = 0; c < 12; ++c) list += " challenge" + std::string(c < 10 ? "0" : "") + std::to_string(c) + " = \"/missions/c2.def\"";
    write_file("/defs/challenges.def", list + " }\ntier01 { challenge00 = \"/missions/c1.def\" }\n");
    pprofile_t p;
    def_obj_t* results = p.get_object("challenges");
    for (int c = 0; c < 12; ++c) {
        char key[16];
        std::snprintf(key, sizeof key, "t00c%02d", c);
        results->set_value(key, "2147483647");
    }
    results->set_int("tier_award", award_bronze, 0);
    results->set_int("t01c00", 2147483647);
    EXPECT_EQ(p.tier_score(0, -1), INT32_MAX);    // twelve of the largest
    EXPECT_EQ(p.tier_score(-1, -1), INT32_MAX);   // and the next tier's on top
    i32 s = 0;
    i32 b = 0;
    ASSERT_TRUE(p.tier_maximum(0, &s, &b));
    EXPECT_EQ(s, INT32_MAX);                      // 12 x 3 x 375000025 is beyond the integers
    EXPECT_EQ(b, 12 * 20);
    i32 points = -1;
    char text[128];
    ASSERT_TRUE(p.next_award(0, &points, text, sizeof text));   // silver next: N(0.8 x s) - total
    EXPECT_LT(points, 0);
    EXPECT_EQ(p.challenge_award_image(0, 0), gold17);
}

TEST_F(challenges_test_t, award_all_tiers_gives_bronze_to_every_listed_tier_and_saves)
{
    write_file("/defs/challenges.def", "tier00 { challenge00 = \"a\" }\ntier01 { challenge00 = \"b\" }\n");
    write_file("/saves/keep", "");
    pprofile_t p;
    ASSERT_TRUE(p.set_file_name("bob", true));
    EXPECT_TRUE(p.award_all_tiers());
    pprofile_t back;
    ASSERT_TRUE(back.set_file_name("bob.def", false));
    ASSERT_TRUE(back.load());
    EXPECT_EQ(back.tier_award(0), award_bronze);
    EXPECT_EQ(back.tier_award(1), award_bronze);
    EXPECT_EQ(back.tier_award(2), award_none);
    EXPECT_TRUE(back.tier_open(2));
    EXPECT_FALSE(back.tier_open(3));
}

}  // namespace
