// The animal script vocabulary: positions and stored values on every kind of row, in both
// directions, with missing keys, values out of range and the exit rows' own forms; the action
// tables with the editor's "harass"; the parameter choices each action offers from a mission.
#include "editor/animal_vocabulary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

// The row of a key in a table, or null.
const factor_def_t* factor_row(const char* key)
{
    for (u32 k = 0; k < animal_factor_count; ++k)
        if (std::string(animal_factor_table[k].key) == key) return &animal_factor_table[k];
    return nullptr;
}

const exit_def_t* exit_row(const char* key)
{
    for (u32 k = 0; k < exit_condition_count; ++k)
        if (std::string(exit_condition_table[k].row.key) == key) return &exit_condition_table[k];
    return nullptr;
}

class animal_vocabulary_t : public host_fixture_t {};

TEST_F(animal_vocabulary_t, positions_and_stored_values_on_every_kind_of_row)
{
    // key, stored text (null: missing), position shown, value written back from that position
    struct conversion_case_t {
        const char* key;
        const char* stored;
        i32 position;
        f32 written;
    };
    const conversion_case_t cases[] = {
        {"fact_hunter_perception", "0.8", 80, 0.8f},   // perception: 0..1 over 0..100
        {"fact_hunter", "0.8", 80, 0.8f},              // reaction factor: 0..2 over 0..200
        {"fade_enemy", "1.6", 160, 1.6f},              // reaction fade
        {"fact_prey_perception", "1.5", 100, 1.0f},    // above the range: the maximum
        {"val_thirst", "-0.3", 0, 0.0f},               // below the range: the minimum
        {"val_hunger", "0.004", 0, 0.0f},              // rounded to the nearest position
        {"val_hunger", "0.006", 1, 0.01f},
        {"fact_hunter", nullptr, 160, 1.6f},           // missing: the row's default
        {"fade_hunter", nullptr, 0, 0.0f},             // the hunter's fade defaults to 0, not 60
        {"fade_pain", nullptr, 60, 0.6f},
        {"val_stress", nullptr, 85, 0.85f},
        {"fact_call_perception", "nan", 50, 0.5f},     // unreadable: the default
    };
    for (const conversion_case_t& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + (c.stored ? c.stored : "(missing)"));
        const factor_def_t* row = factor_row(c.key);
        ASSERT_NE(row, nullptr);
        def_obj_t holder("animal00");
        if (c.stored) { ASSERT_TRUE(holder.set_value(c.key, c.stored)); }
        const i32 position = stored_position(*row, &holder);
        EXPECT_EQ(position, c.position);
        ASSERT_TRUE(write_position(&holder, *row, position));
        EXPECT_NEAR(holder.get_real(c.key), c.written, 1e-5f);
    }
    // A reaction factor's slider at 160 stores 1.6.
    EXPECT_NEAR(position_to_value(*factor_row("fact_hunter"), 160), 1.6f, 1e-6f);
    EXPECT_EQ(stored_position(*factor_row("val_sex"), nullptr), 15);
}

TEST_F(animal_vocabulary_t, exit_rows_read_and_write_their_own_forms)
{
    // key, stored text (null: missing), position shown
    struct exit_case_t {
        const char* key;
        const char* stored;
        i32 position;
    };
    const exit_case_t shown[] = {
        {"time", "0", 0},            // no time is legal
        {"total_time", "900", 600},  // clamped to the row's range
        {"navigation", "3", 3},      // the third item
        {"navigation", "2", 2},      // the second item: position - minimum = 1
        {"navigation", "0", 1},      // below the first item
        {"navigation", nullptr, 1},
        {"hit", nullptr, 0},
        {"status_stress", "0.25", 25},
    };
    for (const exit_case_t& c : shown) {
        SCOPED_TRACE(std::string(c.key) + " = " + (c.stored ? c.stored : "(missing)"));
        def_obj_t holder("exit_conditions");
        if (c.stored) { ASSERT_TRUE(holder.set_value(c.key, c.stored)); }
        EXPECT_EQ(exit_position(*exit_row(c.key), &holder), c.position);
    }
    EXPECT_EQ(exit_position(*exit_row("navigation"), nullptr) - exit_row("navigation")->row.min, 0);

    // Writing: a real through the scale, an int for boxes and the drop-down, digits for times.
    def_obj_t holder("exit_conditions");
    ASSERT_TRUE(write_exit_position(&holder, *exit_row("status_stress"), 50));
    ASSERT_TRUE(write_exit_position(&holder, *exit_row("navigation"), 3));
    ASSERT_TRUE(write_exit_position(&holder, *exit_row("hit"), 1));
    ASSERT_TRUE(write_exit_position(&holder, *exit_row("time"), 0));
    EXPECT_EQ(holder.find_key("status_stress")->type, def_real);
    EXPECT_FLOAT_EQ(holder.get_real("status_stress"), 0.5f);
    EXPECT_EQ(holder.find_key("navigation")->type, def_int);
    EXPECT_EQ(holder.get_int("navigation"), 3);
    EXPECT_EQ(holder.find_key("hit")->type, def_int);
    EXPECT_STREQ(holder.get_value("time"), "0");
    EXPECT_FALSE(write_exit_position(nullptr, *exit_row("hit"), 1));

    // The time lines take digits only.
    for (const char* legal : {"0", "12", "600"}) EXPECT_TRUE(exit_digits_legal(legal)) << legal;
    for (const char* refused : {"", "12a", "-1", " 1", "1.5"}) EXPECT_FALSE(exit_digits_legal(refused)) << refused;
}

TEST_F(animal_vocabulary_t, actions_are_stored_by_the_brains_names_and_shown_by_label)
{
    // The editor's "harass" stores the brain's "sex", shown by its label.
    const script_action_t* harass = nullptr;
    for (const script_action_t& a : script_action_table)
        if (std::string(a.hint) == "@@et_sca_harass@@") harass = &a;
    ASSERT_NE(harass, nullptr);
    EXPECT_STREQ(action_name_table[harass->id].name, "sex");
    EXPECT_STREQ(action_label_of("sex"), "@@aa_sex@@");

    // Names with blanks are kept; they compare without regard to case; others are "undefined".
    EXPECT_EQ(action_id_of("pursue animal"), 4);
    EXPECT_EQ(action_id_of("Flee From Hunter"), 11);
    EXPECT_EQ(action_id_of("pursue_animal"), ai_cmd_undefined);
    EXPECT_STREQ(action_label_of("dance"), "@@aa_undefined@@");
    EXPECT_STREQ(action_label_of(nullptr), "@@aa_undefined@@");
    EXPECT_STREQ(action_label_of("wander"), "@@aa_wander@@");   // not offered, still shown

    // The editor offers neither wander, hide, the fights nor undefined, and each action once.
    std::vector<i32> offered;
    for (const script_action_t& a : script_action_table) {
        EXPECT_NE(std::string(action_name_table[a.id].name), "undefined");
        for (i32 hidden : {1, 7, 14, 15, 19}) EXPECT_NE(a.id, hidden) << a.hint;
        for (i32 seen : offered) EXPECT_NE(a.id, seen) << a.hint;
        offered.push_back(a.id);
    }
    EXPECT_EQ(offered.size(), 15u);
}

TEST_F(animal_vocabulary_t, parameter_choices_come_from_the_mission_by_action_id)
{
    def_pool_t mission;
    ASSERT_TRUE(mission.read_from("script_points { point01 { name = \"Salt lick\" } point00 { name = \"\" } }\n"
                                  "animals { animal00 { name = \"Stag\" } ANIMAL01 { } animal02 { name = \"Hind\" } }",
                                  -1, "mission.def"));
    const def_obj_t* animal = mission.find("animals.animal01");   // another case than its own name
    ASSERT_NE(animal, nullptr);

    using pairs_t = std::vector<std::pair<std::string, std::string>>;
    struct choice_case_t {
        i32 id;
        pairs_t choices;   // (shown, stored)
    };
    const choice_case_t cases[] = {
        {0, {{"Salt lick", "point01"}, {"point00", "point00"}}},   // script points, in section order
        {15, {{"Salt lick", "point01"}, {"point00", "point00"}}},
        {8, {{"Stag", "animal00"}, {"Hind", "animal02"}}},         // the other animals
        {12, {{"Stag", "animal00"}, {"Hind", "animal02"}}},
        {3, {{"@@aa_foodappetite@@", "food appetite"}, {"@@aa_sexualappetite@@", "sexual appetite"}}},
        {2, {}},    // no parameter
        {17, {}},   // the species' behaviours come from its model
        {-1, {}},
        {40, {}},
    };
    for (const choice_case_t& c : cases) {
        SCOPED_TRACE(c.id);
        param_choice_t out[8];
        const u32 count = param_choices(c.id, &mission, animal, out, 8);
        pairs_t got;
        for (u32 i = 0; i < count; ++i) got.emplace_back(out[i].text, out[i].key);
        EXPECT_EQ(got, c.choices);
    }
    // Too small an array is filled as far as it goes; the answer tells how many there are.
    param_choice_t one[1];
    EXPECT_EQ(param_choices(0, &mission, animal, one, 1), 2u);
    EXPECT_STREQ(one[0].key, "point01");
    EXPECT_EQ(param_choices(0, nullptr, animal, one, 1), 0u);   // no mission: nothing
}

}  // namespace
