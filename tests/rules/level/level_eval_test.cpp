// The level controller's judgement of a hunt: shots, hits on an animal with their bonuses and
// zones, deaths, bagging into the goal slots with the trophy's copy in the profile, range and
// mini-game hits, every operation without a HUD, and the HUD a hunt's load shows. The hunt is
// the strip map of the simple animal's tests with one testdeer (species index 1) listed in the
// AI environment on a stack item.
#include <cstdint>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "rules/level/level_ctrl.h"
#include "tests/ai/simple/simple_world.h"
#include "tests/support/bound_host.h"
#include "tests/support/module_host.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/lcl.h"
#include "ui/ingame/ingame.h"

namespace {

// A hunter's voice that records what it is told.
class said_t : public hunter_voice_t {
public:
    std::vector<i32> said;
    void say(i32 event) override { said.push_back(event); }
};

// The shortest distance in world units whose yards, in the controller's float arithmetic, are
// not below the given ones: exactly them where a distance gives them, else the first above.
f32 units_for_yards(f32 yards)
{
    constexpr f32 per_unit = 0.021872265f;
    f32 d = yards / per_unit;
    while (d * per_unit < yards) d = std::nextafter(d, 1e30f);
    while (std::nextafter(d, 0.0f) * per_unit >= yards) d = std::nextafter(d, 0.0f);
    return d;
}

// The longest distance whose yards are below the given ones.
f32 units_below_yards(f32 yards)
{
    return std::nextafter(units_for_yards(yards), 0.0f);
}

constexpr f32 no_values[hunt_part_count] = {};

// The game's texts of the formats the controller fills, while it lives.
class text_table_t {
public:
    text_table_t() { previous = lcl_callback(&text_of); }
    ~text_table_t() { (void)lcl_callback(previous); }

private:
    static const char* text_of(const char* key)
    {
        const std::string k = key;
        if (k == "g_tr_freehunt") return "%s in %s (%s)";
        if (k == "g_lc_targethitscore") return "%d points";
        if (k == "g_lc_miniadvanced") return "Level %d";
        return nullptr;
    }
    lcl_text_fn previous = nullptr;
};
constexpr const char* all_bonuses =
    "goals { bonus_sniper = true bonus_stealth = true bonus_vitalhit = true bonus_vitalhead = true\n"
    "        bonus_vitalheart = true bonus_vitallungs = true bonus_vitalspine = true slot0 = \"testdeer\" }\n";

class level_eval_t : public simple_hunt_t {
protected:
    void SetUp() override
    {
        simple_hunt_t::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(goals.read_from(all_bonuses, -1, "mission.def"));
        deer_item.refs = 1;
        deer_item.flags = ci_resident;
        deer_item.data = static_cast<entity_base_t*>(&deer);
        ASSERT_TRUE(env->add_animal(&deer_item));
        ASSERT_NE(level(), nullptr);
        ASSERT_NE(hud(), nullptr);
        level()->setup_goals(goals.find("goals"), game_pool.find("species"));
        ASSERT_EQ(level()->animal_count, 1);
        deer.species_index = 1;
        deer.score = 120.0f;
        deer.points_factor = 0.8f;
        level()->set_hunter_voice(&voice);
        host_messages_reset();
    }
    void TearDown() override
    {
        if (level()) level()->set_hunter_voice(nullptr);
        delete deer.trophy;
        deer.trophy = nullptr;
        simple_hunt_t::TearDown();
    }

    level_ctrl_t* level() const
    {
        c_item_t* item = bridge() ? bridge()->get(slot_level_ctrl) : nullptr;
        return item ? dynamic_cast<level_ctrl_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    }
    ghudhdl_t* hud() const { return ghudhdl_of(bridge()); }
    def_obj_t* hunter_profile() const { return game_get_profile() ? game_get_profile()->get_hunter() : nullptr; }
    u8 award(level_goal_row_t row) const { return level()->bonus_awards[row] ? level()->bonus_awards[row][0] : 0; }
    void hit(f32 yards, u32 zones, bool vital, const f32 (&values)[hunt_part_count] = no_values)
    {
        level()->eval_hit(1.0f, units_for_yards(yards), 0, zones, vital, values);
    }
    void hit_units(f32 units, bool vital) { level()->eval_hit(1.0f, units, 0, 0, vital, no_values); }

    c_item_t deer_item = {};
    def_pool_t goals;
    said_t voice;
};

// ---- Shots and their voice ----------------------------------------------------------------------

TEST_F(level_eval_t, a_miss_says_1_and_a_range_hit_from_too_close_says_2)
{
    level()->eval_shot();
    level()->end_shot();
    level()->eval_shot();
    level()->eval_target_hit(1.0f, 10, units_for_yards(9.0f), 10.0f);   // 9 yards, minimum 10
    EXPECT_EQ(level()->hit_code, voice_hit);
    level()->end_shot();
    level()->eval_shot();
    level()->eval_target_hit(1.0f, 10, units_for_yards(10.0f), 10.0f);  // at the minimum: fair
    level()->end_shot();
    EXPECT_EQ(voice.said, (std::vector<i32>{voice_miss, voice_cheat, voice_hit}));
}

// ---- Bonuses by distance -------------------------------------------------------------------------

struct distance_case_t {
    const char* name;
    f32 yards;
    bool below;      // the longest distance short of the yards, else the shortest not short of them
    bool exact;      // the distance gives exactly the yards
    bool vital;
    u8 sniper, stealth, vitalhit;   // award bytes after the hit
    i32 hit_code;
};
// Zero range 100 yards: sniper above 100 (+5 above 125, +10 above 150); stealth below 15 (+5
// below 11.25, +10 below 7.5). Every border is strict; no float distance gives exactly 15 yards,
// so its border is taken from both sides.
const distance_case_t distance_cases[] = {
    {"stealth_none_from_15", 15.0f, false, false, true, 0, 0, 20, voice_hit_animal_vitals},
    {"stealth_just_short_of_15", 15.0f, true, false, true, 0, 20, 20, voice_hit_animal_vitals},
    {"stealth_below_15", 14.0f, false, false, true, 0, 20, 20, voice_hit_animal_vitals},
    {"stealth_plus_5_below_11_25", 11.0f, false, false, true, 0, 25, 20, voice_hit_animal_vitals},
    {"stealth_plus_10_below_7_5", 5.0f, false, false, true, 0, 30, 20, voice_hit_animal_vitals},
    {"no_sniper_at_exactly_the_zero_range", 100.0f, false, true, true, 0, 0, 20, voice_hit_animal_vitals},
    {"sniper_above_the_zero_range", 110.0f, false, false, true, 20, 0, 20, voice_hit_animal_vitals},
    {"sniper_plus_5_above_1_25", 140.0f, false, false, true, 25, 0, 20, voice_hit_animal_vitals},
    {"sniper_plus_5_at_exactly_1_5", 150.0f, false, true, true, 25, 0, 20, voice_hit_animal_vitals},
    {"sniper_plus_10_above_1_5", 151.0f, false, false, true, 30, 0, 20, voice_hit_animal_vitals},
    {"not_vital_earns_neither", 5.0f, false, false, false, 0, 0, 0, voice_hit_animal},
    {"not_vital_far_earns_neither", 200.0f, false, false, false, 0, 0, 0, voice_hit_animal},
};

class level_eval_distance_t : public level_eval_t, public testing::WithParamInterface<distance_case_t> {};

TEST_P(level_eval_distance_t, awards_the_distance_bonuses_on_strict_borders)
{
    const distance_case_t& c = GetParam();
    level()->sniper_distance = 100.0f;
    const f32 units = c.below ? units_below_yards(c.yards) : units_for_yards(c.yards);
    if (c.exact) { ASSERT_EQ(units * 0.021872265f, c.yards); }
    hit_units(units, c.vital);
    EXPECT_EQ(award(goal_row_sniper), c.sniper);
    EXPECT_EQ(award(goal_row_stealth), c.stealth);
    EXPECT_EQ(award(goal_row_vitalhit), c.vitalhit);
    EXPECT_EQ(level()->hit_code, c.hit_code);
    EXPECT_EQ(level()->animal_results[0].state, 1);
}
INSTANTIATE_TEST_SUITE_P(cases, level_eval_distance_t, testing::ValuesIn(distance_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Before the first shot there is no zero range, so no distance earns the sniper bonus.
TEST_F(level_eval_t, without_a_zero_range_no_distance_is_a_sniper_shot)
{
    EXPECT_EQ(level()->sniper_distance, level_no_distance);
    hit(5000.0f, 0, true);
    EXPECT_EQ(award(goal_row_sniper), 0);
}

TEST_F(level_eval_t, a_bonus_is_awarded_once_per_animal)
{
    level()->sniper_distance = 100.0f;
    hit(5.0f, hunt_zone_heart, true);
    EXPECT_NE(std::string(hud()->message_text).find("b_stealth.mat"), std::string::npos) << hud()->message_text;
    EXPECT_EQ(award(goal_row_vitalheart), 20);
    hud()->message_text[0] = '\0';
    hit(12.0f, 0, true);   // nearer than 15 again, vital again, no zone: nothing new to say
    EXPECT_EQ(hud()->message_text[0], '\0');
    EXPECT_EQ(award(goal_row_stealth), 30);
    EXPECT_EQ(level()->animal_results[0].hits, 2.0f);
}

// ---- Struck zones --------------------------------------------------------------------------------

struct zone_case_t {
    const char* name;
    u32 zones;
    f32 brain, head, heart, lungs, spine;   // part values
    const char* text;
    i32 hit_code;
};
const zone_case_t zone_cases[] = {
    {"heart_greater_than_brain", hunt_zone_heart | hunt_zone_brain, 1, 0, 2, 0, 0, "@@g_lc_heartshot@@",
     voice_hit_animal_heart},
    {"brain_greater_than_heart", hunt_zone_heart | hunt_zone_brain, 2, 0, 1, 0, 0, "@@g_lc_headshot@@",
     voice_hit_animal_head},
    {"equal_brain_and_heart_take_the_brain", hunt_zone_heart | hunt_zone_brain, 1, 0, 1, 0, 0, "@@g_lc_headshot@@",
     voice_hit_animal_head},
    {"equal_heart_and_lungs_take_the_heart", hunt_zone_heart | hunt_zone_lungs, 0, 0, 1, 1, 0, "@@g_lc_heartshot@@",
     voice_hit_animal_heart},
    {"spine_alone", hunt_zone_spine, 0, 0, 0, 0, 3, "@@g_lc_spineshot@@", voice_hit_animal_spine},
    {"lungs_over_a_lesser_spine", hunt_zone_lungs | hunt_zone_spine, 0, 0, 0, 2, 1, "@@g_lc_lungsshot@@",
     voice_hit_animal_lung},
};

class level_eval_zone_t : public level_eval_t, public testing::WithParamInterface<zone_case_t> {};

// The zone bonuses do not ask whether the animal calls the part vital.
TEST_P(level_eval_zone_t, the_greatest_value_names_the_zone_ties_in_table_order)
{
    const zone_case_t& c = GetParam();
    f32 values[hunt_part_count] = {};
    values[13] = c.brain;
    values[10] = c.head;
    values[11] = c.heart;
    values[3] = c.lungs;
    values[12] = c.spine;
    hit(50.0f, c.zones, false, values);
    EXPECT_EQ(level()->hit_code, c.hit_code);
    // The zone bonuses' icons come first, then the zone.
    const std::string message = hud()->message_text;
    EXPECT_EQ(message.substr(message.size() - std::string(c.text).size()), c.text) << message;
    EXPECT_NE(message.find("<br>"), std::string::npos) << message;
    if (c.zones & hunt_zone_heart) { EXPECT_EQ(award(goal_row_vitalheart), 20); }
    if (c.zones & hunt_zone_brain) { EXPECT_EQ(award(goal_row_vitalhead), 20); }
}
INSTANTIATE_TEST_SUITE_P(cases, level_eval_zone_t, testing::ValuesIn(zone_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(level_eval_t, three_third_hits_in_one_shot_count_one_hit_after_the_shot)
{
    def_obj_t* hunter = hunter_profile();
    ASSERT_NE(hunter, nullptr);
    (void)hunter->set_int("total_hits", 4);
    level()->eval_shot();
    for (i32 i = 0; i < 3; ++i) level()->eval_hit(1.0f / 3.0f, 1000.0f, 0, 0, false, no_values);
    level()->end_shot();
    EXPECT_EQ(level()->animal_results[0].hits, 1.0f);
    EXPECT_EQ(hunter->get_int("total_hits", 0), 5);
    EXPECT_EQ(voice.said, std::vector<i32>{voice_hit_animal});
}

// The profile's counters come from the saved file: at the integers' end a shot, a kill and a hit
// leave them there, and a hit total that is no number or beyond the integers counts within them.
TEST_F(level_eval_t, counters_of_any_size_in_the_profile_stay_within_the_integers)
{
    def_obj_t* hunter = hunter_profile();
    ASSERT_NE(hunter, nullptr);
    struct counter_case_t {
        const char* total_hits;   // as the file holds it
        i32 after;                // after one more whole hit
    };
    for (const counter_case_t& c : {counter_case_t{"2147483647", INT32_MAX}, counter_case_t{"1e30", INT32_MAX},
                                    counter_case_t{"-1e30", INT32_MIN}, counter_case_t{"nan", 0}}) {
        SCOPED_TRACE(c.total_hits);
        (void)hunter->set_value("total_shots", "2147483647");
        (void)hunter->set_value("total_kills", "2147483647");
        (void)hunter->set_value("total_hits", c.total_hits);
        level()->eval_shot();
        level()->eval_hit(1.0f, 1000.0f, 0, 0, false, no_values);
        level()->end_shot();
        level()->animal_died(0, true);
        EXPECT_EQ(hunter->get_int("total_shots", 0), INT32_MAX);
        EXPECT_EQ(hunter->get_int("total_kills", 0), INT32_MAX);
        EXPECT_EQ(hunter->get_int("total_hits", -5), c.after);
    }
}

TEST_F(level_eval_t, a_kill_by_the_hunter_is_counted_and_ends_the_distance_warning)
{
    def_obj_t* hunter = hunter_profile();
    ASSERT_NE(hunter, nullptr);
    const i32 kills = hunter->get_int("total_kills", 0);
    level()->warn_distance = 300;
    level()->animal_died(0, false);
    EXPECT_EQ(level()->animal_results[0].state, 3);
    EXPECT_EQ(level()->warn_distance, 300);
    level()->animal_died(0, true);
    EXPECT_EQ(level()->animal_results[0].state, 2);
    EXPECT_EQ(level()->warn_distance, -1);
    EXPECT_EQ(hunter->get_int("total_kills", 0), kills + 1);
}

// ---- Bagging -------------------------------------------------------------------------------------

TEST_F(level_eval_t, bagging_fills_slot_0_and_copies_the_trophy_into_the_profile)
{
    char species_path[] = "testdeer:male";
    deer.species_path = species_path;
    deer.trophy = def_pool_t::new_object("trophy_record");
    ASSERT_NE(deer.trophy, nullptr);
    deer.write_trophy_record();
    (void)deer.trophy->set_real("shoot_distance", 80.0f);
    def_obj_t* trophies = game_get_profile()->get_object("temp_trophies");
    ASSERT_NE(trophies, nullptr);
    trophies->clear();
    ASSERT_NE(trophies->find("earlier", -1, true), nullptr);
    level()->animal_results[0].hits = 2.0f;
    (void)hunter_profile()->set_value("name", "Ann");
    (void)game_get_context()->set_value("area_name", "Marsh");
    (void)game_get_context()->set_value("mission_name", "Dawn");
    const text_table_t texts;
    const i32 bags = hunter_profile()->get_int("total_bags", 0);

    EXPECT_TRUE(level()->animal_bagged(0));
    deer.species_path = nullptr;
    EXPECT_EQ(level()->goal_slots[0].filled_by, 0);
    EXPECT_EQ(level()->animal_results[0].state, 4);
    EXPECT_EQ(level()->animal_results[0].score, 120.0f);
    EXPECT_FLOAT_EQ(level()->animal_results[0].points_factor, 0.8f);
    EXPECT_EQ(level()->bag_count, 1);
    EXPECT_TRUE(level()->goals_accomplished);
    EXPECT_STREQ(hud()->message_text, "@@g_lc_accomplished@@");
    EXPECT_EQ(hud()->timer_seconds, -1.0f);
    EXPECT_EQ(hunter_profile()->get_int("total_bags", 0), bags + 1);

    ASSERT_EQ(trophies->count(), 2);
    const def_obj_t* trophy = trophies->get(1);
    EXPECT_STREQ(trophy->get_name(), "trophy");
    EXPECT_STREQ(trophy->get_value("species"), "testdeer");
    EXPECT_STREQ(trophy->get_value("type"), "male");
    EXPECT_STREQ(trophy->get_value("species_name"), "Test deer");
    EXPECT_STREQ(trophy->get_value("type_name"), "Test buck");
    EXPECT_TRUE(trophy->get_bool("african", false));
    EXPECT_EQ(trophy->get_real("shoot_distance", 0.0f), 80.0f);
    EXPECT_FALSE(trophy->get_bool("cheated", true));
    const i32 pose = trophy->get_int("pose", -1);
    EXPECT_TRUE(pose >= 0 && pose <= 3) << pose;
    EXPECT_EQ(trophy->get_int("num_this_hits", 0), 2);
    // A free hunt names the hunter and the area only.
    EXPECT_STREQ(trophy->get_value("caption"), "Ann in Marsh ()");
}

// A second animal of the species finds its slot taken; a mission without slots takes none.
TEST_F(level_eval_t, without_a_slot_bagging_is_refused_and_changes_no_slot)
{
    def_obj_t* trophies = game_get_profile()->get_object("temp_trophies");
    ASSERT_NE(trophies, nullptr);
    trophies->clear();
    level()->setup_goals(nullptr, game_pool.find("species"));
    EXPECT_TRUE(level()->goals_accomplished);
    level()->animal_results[0].state = 2;
    EXPECT_FALSE(level()->animal_bagged(0));
    EXPECT_STREQ(hud()->message_text, "@@g_lc_cantbag@@");
    EXPECT_EQ(level()->animal_results[0].state, 2);
    EXPECT_EQ(level()->animal_results[0].score, 120.0f);   // the copied values stay
    EXPECT_EQ(level()->bag_count, 0);
    EXPECT_EQ(trophies->count(), 0);
}

TEST_F(level_eval_t, an_any_species_slot_takes_the_animal_when_its_own_is_full)
{
    def_pool_t any;
    ASSERT_TRUE(any.read_from("goals { slot0 = \"testdeer\" slot1 = \"*\" }", -1, "m.def"));
    level()->setup_goals(any.find("goals"), game_pool.find("species"));
    level()->goal_slots[0].filled_by = 5;   // taken by an earlier animal
    EXPECT_TRUE(level()->animal_bagged(0));
    EXPECT_EQ(level()->goal_slots[1].filled_by, 0);
    EXPECT_TRUE(level()->goals_accomplished);
}

// ---- Range and mini games ------------------------------------------------------------------------

TEST_F(level_eval_t, a_second_mini_game_hit_in_a_shot_adds_score_and_time_but_no_hit)
{
    level()->game_type = game_type_minigame;
    level()->minigame_shot_time = 0.5f;
    level()->time_left = 10.0f;
    level()->eval_shot();
    level()->eval_minigame_hit(10, 2, 3, vec3(), true);
    level()->eval_minigame_hit(5, 1, 2, vec3(), true);
    EXPECT_EQ(level()->hits, 1.0f);
    EXPECT_EQ(level()->score, 25);
    EXPECT_EQ(level()->time_left, 12.5f);
    EXPECT_EQ(hud()->shot_stats.shots, 1);
    EXPECT_EQ(hud()->shot_stats.accuracy, 1.0f);
    EXPECT_EQ(hud()->shot_stats.score, 25);
    level()->eval_shot();   // a new shot counts a hit again
    level()->eval_minigame_hit(1, 1, 0, vec3(), true);
    EXPECT_EQ(level()->hits, 2.0f);
}

TEST_F(level_eval_t, range_targets_count_what_came_up_and_the_points_of_a_hit)
{
    const text_table_t texts;
    level()->game_type = game_type_test_range;
    level()->target_appeared();
    level()->target_appeared();
    EXPECT_EQ(hud()->shot_stats.targets_appeared, 2);
    EXPECT_EQ(hud()->shot_stats.accuracy, 0.0f);   // no shot yet
    level()->eval_shot();
    level()->eval_target_hit(0.5f, 7, units_for_yards(20.0f), 10.0f);
    EXPECT_EQ(level()->target_points, 7u);
    EXPECT_EQ(level()->target_distance, 20.0f);
    EXPECT_EQ(level()->close_shot, 0);
    EXPECT_STREQ(hud()->message_text, "7 points");
    level()->mini_game_level_progression(3);
    EXPECT_EQ(level()->minigame_level, 3);
    EXPECT_STREQ(hud()->message_text, "Level 3");
    level()->pause_minigame_clock(true);
    EXPECT_EQ(level()->minigame_clock_running, 0);
    level()->pause_minigame_clock(false);
    EXPECT_EQ(level()->minigame_clock_running, 1);
}

// ---- The load ------------------------------------------------------------------------------------

TEST_F(level_eval_t, a_hunt_loaded_in_a_running_world_shows_its_hud)
{
    ASSERT_NE(hud()->window, nullptr);
    EXPECT_TRUE(hud()->window->visible);
}

// ---- Without a HUD -------------------------------------------------------------------------------

// A controller outside any world has no HUD: each operation says so and keeps everything but
// the mini game's level.
class level_ctrl_t_without_hud : public bound_host_t {};

TEST_F(level_ctrl_t_without_hud, each_operation_reports_and_changes_nothing)
{
    level_ctrl_t level;
    animal_result_t result = {0.0f, 0.0f, 0, 0.0f};
    level.animal_results = &result;
    level.animal_count = 1;
    level.warn_distance = 300;
    struct op_t {
        const char* message;
        std::function<void()> run;
    };
    const op_t ops[] = {
        {"::eval_shot hud == NULL", [&] { level.eval_shot(); }},
        {"::eval_hit hud == NULL", [&] { level.eval_hit(1.0f, 100.0f, 0, hunt_zone_heart, true, no_values); }},
        {"::animal_died hud == NULL", [&] { level.animal_died(0, true); }},
        {"::animal_bagged hud == NULL", [&] { EXPECT_FALSE(level.animal_bagged(0)); }},
        {"::eval_target_hit hud == NULL", [&] { level.eval_target_hit(1.0f, 5, 100.0f, 10.0f); }},
        {"::target_appeared hud == NULL", [&] { level.target_appeared(); }},
        {"::eval_minigame_hit hud == NULL", [&] { level.eval_minigame_hit(5, 2, 1, vec3(), true); }},
        {"::mini_game_level_progression hud == NULL", [&] { level.mini_game_level_progression(4); }},
    };
    for (const op_t& op : ops) {
        SCOPED_TRACE(op.message);
        op.run();
        EXPECT_EQ(log_count_containing(msg_error, op.message), 1);
    }
    EXPECT_EQ(level.shots, 0);
    EXPECT_EQ(level.hits, 0.0f);
    EXPECT_EQ(level.hit_code, level_hit_none);
    EXPECT_EQ(level.score, 0);
    EXPECT_EQ(level.targets_appeared, 0);
    EXPECT_EQ(level.warn_distance, 300);
    EXPECT_EQ(result.state, 0);
    EXPECT_EQ(result.hits, 0.0f);
    EXPECT_EQ(level.minigame_level, 4);   // stored all the same
    level.animal_results = nullptr;
    level.animal_count = 0;
}

}  // namespace
