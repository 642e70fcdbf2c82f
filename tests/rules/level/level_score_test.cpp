// The level's scores: the final score from bonuses, trophy points and penalty, the score screen's
// components, the goal list's order, and the mini game's best five, on windows laid out with the
// component ids the score screens use.
#include "rules/level/level_ctrl.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "module/module.h"
#include "testkit/ui_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/def_obj.h"
#include "tolv/lcl.h"
#include "ui/toolkit/toolkit.h"

namespace {

// A view that keeps what is written into its "value".
class score_view_t : public ui_view_t {
public:
    char value[2048] = {};
    static const evalue_def_t values[];
    const evalue_def_t* get_evalue_root() const override { return values; }
};
const evalue_def_t score_view_t::values[] = {
    {"value", "", ev_string, 0, 2048, ev_field<&score_view_t::value>, nullptr, nullptr, ui_view_value_chain},
};

const entity_reg_t score_regs[] = {tk_entity_reg<basehdl_t>("ui.test.score_handler"),
                                   tk_entity_reg<score_view_t>("ui.test.score_value"),
                                   tk_entity_reg<ui_list_t>("ui.test.score_list")};

// The final score screen: the bonus list (10), shots (50), accuracy (60), final score (70),
// penalty (80) and its label (81), and per goal k its group 100 (k + 1), icons 100 k + 110 and
// text 100 k + 120.
const std::vector<u32> final_score_ids = {50, 60, 70, 80, 81, 100, 110, 120, 200, 210, 220, 300, 310, 320};
// The mini score screen: the best five (10), accuracy (60), result line (70).
const std::vector<u32> mini_score_ids = {60, 70};

std::string layout_of(const std::vector<u32>& value_ids)
{
    std::string layout = "entity \"ui.test.score_handler\" { }\n"
                         "entity \"ui.test.score_list\" { evalues { \"id\" : \"10\" } }\n";
    for (u32 id : value_ids)
        layout += "entity \"ui.test.score_value\" { evalues { \"id\" : \"" + std::to_string(id) + "\" } }\n";
    return layout;
}

// Translations whose values show where they went.
const char* translation_of(const char* key)
{
    const std::string k = key;
    if (k == "g_lc_finalscore") return "Final %.0f";
    if (k == "g_lc_penalty") return "Penalty %.0f";
    if (k == "g_lc_an_notbagged_any") return "Any animal";
    if (k == "g_lc_miniscoreyes") return "%d points, rank %d";
    if (k == "g_lc_miniscoreno") return "%d points";
    if (k == "g_lc_miniscorezero") return "no points";
    return nullptr;
}

// Two animals of the level and the bonus rows a mission switched on, without a world.
class level_score_t : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        module_bind_host_for_tests();
        write_file("/saves/keep", "");   // the folder of the profiles and the score table
        ASSERT_GE(game_module_data_init(), 1u);
        lcl_api_request();
        previous = lcl_callback(&translation_of);
        for (const entity_reg_t& r : score_regs) ASSERT_TRUE(entity_register(&r));
        level.emplace();
        level->animal_count = 2;
        level->animal_results = results;
        level->bonus_rows[goal_row_vitalheart].kind = bonus_per_animal;
        level->bonus_awards[goal_row_vitalheart] = heart;
        level->bonus_rows[goal_row_sharpshooter].kind = bonus_per_level;
        level->bonus_awards[goal_row_sharpshooter] = &sharpshooter;
        level->bonus_rows[goal_row_timelimit].kind = bonus_per_level;
        level->bonus_awards[goal_row_timelimit] = &timelimit;
        level->bonus_rows[goal_row_checkpoint].kind = bonus_per_level;
        level->bonus_awards[goal_row_checkpoint] = &checkpoint;
        level->goal_slots[0].species = -1;   // any species
    }
    void TearDown() override
    {
        ui_wremove_all();
        level->animal_results = nullptr;
        for (u8*& awards : level->bonus_awards) awards = nullptr;
        level.reset();
        for (const entity_reg_t& r : score_regs) entity_unregister(&r);
        (void)lcl_callback(previous);
        lcl_api_release();
        (void)game_module_data_release();
        game_module_data_unload();
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }

    // Animal a bagged into slot 0 with the points factor.
    void bag(i32 a, f32 factor)
    {
        results[a].state = 4;
        results[a].points_factor = factor;
        level->goal_slots[0].filled_by = a;
        ++level->bag_count;
    }
    std::string value(ui_window_t* w, u32 id) const
    {
        auto* v = dynamic_cast<score_view_t*>(w->root->find_component(id, false));
        return v ? v->value : "<none>";
    }
    bool shown(ui_window_t* w, u32 id) const
    {
        ui_view_t* v = w->root->find_component(id, false);
        return v && v->is_visible();
    }
    std::vector<std::string> rows(ui_window_t* w) const
    {
        std::vector<std::string> out;
        auto* list = dynamic_cast<ui_list_t*>(w->root->find_component(10, false));
        ui_list_item_t item;
        item.mask = ui_item_pml;
        for (u32 i = 0; list && list->get_item(i, &item); ++i) out.push_back(item.pml);
        return out;
    }

    std::optional<level_ctrl_t> level;   // made once the host is bound, gone before it goes
    animal_result_t results[2] = {};
    u8 heart[2] = {};
    u8 sharpshooter = 0, timelimit = 0, checkpoint = 0;
    lcl_text_fn previous = nullptr;
};

struct final_case_t {
    const char* name;
    f32 bagged_factor;      // animal 0 bagged into the slot; < 0 not bagged
    f32 killed_factor;      // animal 1 killed and left; < 0 untouched
    u8 heart;               // vital-heart award of animal 0
    u8 checkpoint;          // checkpoint award
    i32 shots;
    u8 accomplished;
    i32 final;
    f32 penalty;
};
// Trophy points ceil(f x 75 + 25): 1.0 gives 100, 0.5 gives 63 (62.5 rounded up), 0.2 gives 40.
const final_case_t final_cases[] = {
    {"points_and_bonuses", 1.0f, -1.0f, 20, 5, 2, 1, 100 + 20 + 5 + 10, 0.0f},   // + time limit 10
    {"a_left_kill_costs_its_points", 1.0f, 0.5f, 0, 0, 2, 1, 100 + 10 - 63, 63.0f},
    {"never_below_zero", 0.2f, 0.5f, 0, 0, 2, 0, 0, 63.0f},                     // 40 - 63
    {"only_a_left_kill", -1.0f, 0.5f, 0, 5, 1, 0, 0, 63.0f},                    // 5 - 63
    {"one_shot_one_bag_is_a_sharpshooter", 1.0f, -1.0f, 0, 0, 1, 0, 100 + 20, 0.0f},
};
class level_final_score_t : public level_score_t, public testing::WithParamInterface<final_case_t> {};

TEST_P(level_final_score_t, bonuses_plus_points_minus_penalty_never_below_zero)
{
    const final_case_t& c = GetParam();
    if (c.bagged_factor >= 0.0f) bag(0, c.bagged_factor);
    if (c.killed_factor >= 0.0f) {
        results[1].state = 2;
        results[1].points_factor = c.killed_factor;
    }
    heart[0] = c.heart;
    heart[1] = 20;   // an animal outside the slots earns its row nothing
    checkpoint = c.checkpoint;
    timelimit = 10;  // counts only with the goals accomplished
    level->shots = c.shots;
    level->goals_accomplished = c.accomplished;
    f32 penalty = -1.0f;
    EXPECT_EQ(level->final_score(&penalty), c.final);
    EXPECT_EQ(penalty, c.penalty);
}
INSTANTIATE_TEST_SUITE_P(cases, level_final_score_t, testing::ValuesIn(final_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Three bagged with three shots earn the sharpshooter 20; a fourth shot anywhere takes it away.
// Without a bag the row gives its own award byte.
TEST_F(level_score_t, the_sharpshooter_needs_one_shot_per_bag)
{
    level->bag_count = 3;
    struct case_t { i32 shots; i32 bag_count; u8 award; i32 bonus; };
    for (const case_t& c : {case_t{3, 3, 0, 20}, case_t{4, 3, 0, 0}, case_t{2, 0, 7, 7}}) {
        SCOPED_TRACE(c.shots);
        level->shots = c.shots;
        level->bag_count = c.bag_count;
        sharpshooter = c.award;
        f32 penalty = 0.0f;
        EXPECT_EQ(level->final_score(&penalty), c.bonus);
    }
}

// The score screen: one bonus row per value, the shots and the rounded accuracy, the final
// score, the penalty lines only with a penalty, and the one goal in use shown with its icons and
// text while the other goals stay hidden.
TEST_F(level_score_t, the_score_screen_shows_rows_goals_and_the_penalty)
{
    ui_window_t* w = open_window(layout_of(final_score_ids));
    ASSERT_NE(w, nullptr);
    for (u32 id : {80u, 81u, 100u, 200u, 300u}) w->root->find_component(id, false)->show(false);
    std::snprintf(level->goal_slots[0].empty_icon, level_icon_size, "/e.mat");
    level->shots = 3;
    level->hits = 2.0f;
    heart[0] = 20;
    level->fill_final_score(w);
    EXPECT_TRUE(rows(w).empty());
    EXPECT_EQ(value(w, 50), "3");
    EXPECT_EQ(value(w, 60), "67%");
    EXPECT_EQ(value(w, 70), "Final 0");
    EXPECT_FALSE(shown(w, 80));
    EXPECT_FALSE(shown(w, 81));
    EXPECT_TRUE(shown(w, 100));
    EXPECT_FALSE(shown(w, 200));
    EXPECT_EQ(value(w, 110), "/e.mat|/e.mat|/e.mat");
    EXPECT_EQ(value(w, 120), "Any animal");

    bag(0, 1.0f);
    results[1].state = 2;
    results[1].points_factor = 0.5f;
    checkpoint = 5;
    level->fill_final_score(w);
    EXPECT_EQ(rows(w), (std::vector<std::string>{"/materials/ui/icon/b_vitalheart.mat|+20",
                                                 "/materials/ui/icon/b_checkpoint.mat|+5"}));
    EXPECT_EQ(value(w, 70), "Final 62");   // 25 + 100 - 63
    EXPECT_EQ(value(w, 80), "Penalty 63");
    EXPECT_TRUE(shown(w, 80));
    EXPECT_TRUE(shown(w, 81));
}

// Filled slots go after the open ones.
TEST_F(level_score_t, the_goal_list_puts_filled_slots_last)
{
    ui_window_t* w = open_window(layout_of({}));
    ASSERT_NE(w, nullptr);
    const char* icons[3][2] = {{"/e0", "/f0"}, {"/e1", "/f1"}, {"/e2", "/f2"}};
    for (i32 i = 0; i < 3; ++i) {
        level->goal_slots[i].species = 2;
        std::snprintf(level->goal_slots[i].empty_icon, level_icon_size, "%s", icons[i][0]);
        std::snprintf(level->goal_slots[i].full_icon, level_icon_size, "%s", icons[i][1]);
    }
    level->goal_slots[0].filled_by = 1;
    level->goal_slots[2].species = -2;   // unused
    level->fill_goal_list(dynamic_cast<ui_list_t*>(w->root->find_component(10, false)));
    EXPECT_EQ(rows(w), (std::vector<std::string>{"/e1|/f1|/f1", "/e0|/f0|/f0"}));
}

TEST(minigame_score_compare, orders_by_score_then_accuracy_best_first)
{
    minigame_score_t a{}, b{};
    a.score = 10;
    b.score = 20;
    EXPECT_GT(minigame_score_compare(&a, &b), 0);
    EXPECT_LT(minigame_score_compare(&b, &a), 0);
    b.score = 10;
    a.accuracy = 50;
    b.accuracy = 40;
    EXPECT_LT(minigame_score_compare(&a, &b), 0);
    b.accuracy = 50;
    EXPECT_EQ(minigame_score_compare(&a, &b), 0);
}

// Runs of 30, 0 and 50 points: the two that scored enter the best five, best first, and the
// run of 0 stays out and says that it scored nothing (not that the table beat it: two of its
// rows are free); the rows not taken show dots.
TEST_F(level_score_t, a_minigame_run_of_zero_stays_out_of_the_best_five)
{
    ui_window_t* w = open_window(layout_of(mini_score_ids));
    ASSERT_NE(w, nullptr);
    def_obj_t* context = game_get_context();
    ASSERT_TRUE(context && context->set_value("minigame_type", "3"));
    game_get_score_profile()->clear(3);
    struct run_t { i32 score; i32 shots; f32 hits; const char* result; };
    const run_t runs[] = {{30, 4, 3.0f, "30 points, rank 1"}, {0, 2, 0.0f, "no points"}, {50, 2, 2.0f, "50 points, rank 1"}};
    for (const run_t& r : runs) {
        SCOPED_TRACE(r.score);
        level->score = r.score;
        level->shots = r.shots;
        level->hits = r.hits;
        level->minigame_level = 2;
        level->fill_minigame_score(w);
        EXPECT_EQ(value(w, 70), r.result);
    }
    const std::vector<std::string> table = rows(w);
    ASSERT_EQ(table.size(), 5u);
    EXPECT_NE(table[0].find("<color value=@@rgb_sbtn@@>1.|"), std::string::npos) << table[0];
    EXPECT_NE(table[0].find("|2|50|100|"), std::string::npos) << table[0];
    EXPECT_EQ(table[1].rfind("2.|", 0), 0u) << table[1];
    EXPECT_NE(table[1].find("|2|30|75|"), std::string::npos) << table[1];
    EXPECT_EQ(table[2], "3.|...|...|...|...|...");
    EXPECT_EQ(table[4], "5.|...|...|...|...|...");
    EXPECT_EQ(value(w, 60), "100%");
}

// The score window of one run shown twice (hidden and shown again) counts the run once.
TEST_F(level_score_t, a_minigame_run_shown_twice_enters_the_best_five_once)
{
    ui_window_t* w = open_window(layout_of(mini_score_ids));
    ASSERT_NE(w, nullptr);
    def_obj_t* context = game_get_context();
    ASSERT_TRUE(context && context->set_value("minigame_type", "3"));
    game_get_score_profile()->clear(3);
    level->score = 40;
    level->shots = 2;
    level->hits = 1.0f;
    level->minigame_level = 1;
    level->fill_minigame_score(w);
    level->fill_minigame_score(w);
    EXPECT_EQ(value(w, 70), "40 points, rank 1");
    const std::vector<std::string> table = rows(w);
    ASSERT_EQ(table.size(), 5u);
    EXPECT_NE(table[0].find("|1|40|50|"), std::string::npos) << table[0];
    EXPECT_EQ(table[1], "2.|...|...|...|...|...");
}

}  // namespace
