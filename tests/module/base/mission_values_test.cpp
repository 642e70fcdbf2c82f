// The mission's numbers held in range before the level or the editor uses them: the start hour as
// the missions screen shows it, and each checked key of each section, clamped and reported with
// the file, the key and the value as written, or left as the file says when it is in range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "module/base/level_goals.h"
#include "module/base/mission_values.h"
#include "tests/support/module_host.h"
#include "testkit/testkit.h"
#include "tolv/def_obj.h"

namespace {

// The hour a mission's "time" starts the level at; rows of the missions screen 0 to 16.
struct hour_case_t {
    const char* name;
    f32 time;
    f32 hour;
};
const hour_case_t hour_cases[] = {
    {"the_first_row", 0.0f, 0.0f},
    {"noon", 7.0f, 7.0f},
    {"the_last_row", 16.0f, 16.0f},
    {"within_the_last_row", 16.75f, 16.75f},
    {"a_fraction_below_zero_is_row_0", -0.5f, -0.5f},
    {"the_weathers_own", -1.0f, -1.0f},
    {"the_weathers_own_by_its_whole_part", -1.5f, -1.5f},
    {"below_the_weathers_own", -2.0f, 16.0f},
    {"before_the_sun_table", -10.0f, 16.0f},
    {"past_the_last_row", 17.0f, 16.0f},
    {"not_a_number", NAN, 16.0f},
    {"infinite", INFINITY, 16.0f},
    {"minus_infinite", -INFINITY, 16.0f},
    {"huge", 1.0e30f, 16.0f},
    {"hugely_negative", -1.0e30f, 16.0f},
    {"two_to_the_31", 2147483648.0f, 16.0f},
};

TEST(mission_start_hour_t, an_hour_outside_the_missions_screens_rows_is_its_last_row)
{
    for (const hour_case_t& c : hour_cases) EXPECT_EQ(mission_start_hour(c.time), c.hour) << c.name;
}

// ---- The sections' keys --------------------------------------------------------------------------

class mission_values_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_table(&table);
    }
    void TearDown() override
    {
        mission.clear();
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }

    host_api_t table{};
    def_obj_t mission{"last_mission"};
};

// The hour the level takes from a mission's "general" and the row of the hour table every screen
// shows for it: one reading, whatever the text. The row is the hour's whole part, and the last row
// for an hour outside the table compared unsigned (the weather's own hour too).
struct time_case_t {
    const char* name;
    const char* general;   // the object's text; null: no "general"
    f32 hour;              // the level's hour (a missing "time" is -1, the weather's own)
    u32 row;               // the screens' row (a missing "time" is row 0)
};
const time_case_t time_cases[] = {
    {"no_general", nullptr, -1.0f, 0},
    {"no_time", "general { area = \"valley\" }", -1.0f, 0},
    {"the_first_row", "general { time = 0 }", 0.0f, 0},
    {"a_fraction", "general { time = 9.5 }", 9.5f, 9},
    {"a_fraction_below_zero", "general { time = -0.5 }", -0.5f, 0},
    {"the_last_row", "general { time = 16 }", 16.0f, 16},
    {"within_the_last_row", "general { time = 16.75 }", 16.75f, 16},
    {"past_the_last_row", "general { time = 17 }", 16.0f, 16},
    {"the_weathers_own", "general { time = -1 }", -1.0f, 16},
    {"below_the_weathers_own", "general { time = -2 }", 16.0f, 16},
    {"not_a_number", "general { time = nan }", 16.0f, 16},
    {"infinite", "general { time = inf }", 16.0f, 16},
    {"minus_infinite", "general { time = -inf }", 16.0f, 16},
    {"a_word", "general { time = \"dusk\" }", 16.0f, 16},
    {"empty", "general { time = \"\" }", 16.0f, 16},
    {"beyond_the_integers", "general { time = 2147483648 }", 16.0f, 16},
    {"beyond_the_floats", "general { time = 1e309 }", 16.0f, 16},
    {"true_reads_as_1", "general { time = true }", 1.0f, 1},
};

TEST_F(mission_values_t, the_level_and_the_screens_read_one_hour_from_a_missions_time)
{
    for (const time_case_t& c : time_cases) {
        SCOPED_TRACE(c.name);
        def_obj_t holder("m");
        if (c.general) {
            ASSERT_TRUE(holder.read_from(c.general, -1, "m.def"));
        }
        const def_obj_t* general = c.general ? holder.find("general") : nullptr;
        EXPECT_EQ(mission_time_hour(general, -1.0f), c.hour);
        EXPECT_EQ(mission_time_row(general, 0), c.row);
    }
    // The level holds the file's hour first; read again, the held copy gives the same hour and row.
    for (const time_case_t& c : time_cases) {
        if (!c.general) continue;
        SCOPED_TRACE(std::string("held: ") + c.name);
        def_obj_t holder("m");
        ASSERT_TRUE(holder.read_from(c.general, -1, "m.def"));
        const def_obj_t* general = holder.find("general");
        const f32 hour = mission_time_hour(general, -1.0f);
        const u32 row = mission_time_row(general, 0);
        (void)mission_check_values(nullptr, &holder, "m.def");
        EXPECT_EQ(mission_time_hour(general, -1.0f), hour);
        EXPECT_EQ(mission_time_row(general, 0), row);
    }
}

struct value_case_t {
    const char* name;
    const char* text;    // the mission
    const char* path;    // object of the key, dotted
    const char* key;
    const char* kept;    // the key's text afterwards
    const char* warning; // after "odd.def: "; null: none
};
// One key per row; the others of its object are left alone.
const value_case_t value_cases[] = {
    {"hour_before_the_table", "general { time = -10 }", "general", "time", "16",
     "general.time = -10 is out of range; 16 is used"},
    {"hour_not_a_number", "general { time = nan }", "general", "time", "16",
     "general.time = nan is out of range; 16 is used"},
    {"hour_beyond_the_integers", "general { time = 2147483648 }", "general", "time", "16",
     "general.time = 2147483648 is out of range; 16 is used"},
    {"hour_of_the_weather_kept", "general { time = -1 }", "general", "time", "-1", nullptr},
    {"hour_in_range_kept", "general { time = 9.5 }", "general", "time", "9.5", nullptr},
    {"wind_of_no_number", "general { wind_dir = (nan, 0, inf) }", "general", "wind_dir", "0 0 1000000",
     "general.wind_dir = (nan 0 inf) is out of range; (0, 0, 1e+06) is used"},
    {"warn_distance_beyond_the_integers", "goals { warn_distance = 1e30 }", "goals", "warn_distance", "100000",
     "goals.warn_distance = 1e30 is out of range; 100000 is used"},
    {"warn_distance_kept", "goals { warn_distance = 300 }", "goals", "warn_distance", "300", nullptr},
    {"a_bonus_param_below_zero", "goals { bonus_timelimit_param = -1e30 }", "goals", "bonus_timelimit_param", "0",
     "goals.bonus_timelimit_param = -1e30 is out of range; 0 is used"},
    {"a_bonus_param_not_a_number", "goals { bonus_sniper_param = nan }", "goals", "bonus_sniper_param", "0",
     "goals.bonus_sniper_param = nan is out of range; 0 is used"},
    {"an_animals_place", "animals { stag { position = (1e30, nan, -inf) } }", "animals.stag", "position",
     "1000000 0 -1000000", "animals.stag.position = (1e30 nan -inf) is out of range; (1e+06, 0, -1e+06) is used"},
    {"an_animals_facing", "animals { stag { orientation = (nan, nan, nan) } }", "animals.stag", "orientation",
     "0 0 -1", "animals.stag.orientation = (nan nan nan) is out of range; (0, 0, -1) is used"},
    {"an_animals_scale", "animals { stag { scale = (0, 1e30, 1) } }", "animals.stag", "scale", "0.01 100 1",
     "animals.stag.scale = (0 1e30 1) is out of range; (0.01, 100, 1) is used"},
    {"an_animals_weight", "animals { stag { weight = inf } }", "animals.stag", "weight", "1000000",
     "animals.stag.weight = inf is out of range; 1e+06 is used"},
    {"an_animals_perception", "animals { stag { fact_hunter_perception = 2147483648 } }", "animals.stag",
     "fact_hunter_perception", "1", "animals.stag.fact_hunter_perception = 2147483648 is out of range; 1 is used"},
    {"an_animals_reaction", "animals { stag { fact_hunter = -1e30 } }", "animals.stag", "fact_hunter", "0",
     "animals.stag.fact_hunter = -1e30 is out of range; 0 is used"},
    {"an_animals_need", "animals { stag { val_hunger = nan } }", "animals.stag", "val_hunger", "0",
     "animals.stag.val_hunger = nan is out of range; 0 is used"},
    {"an_antlers_seed", "animals { stag { left_antler { seed = 2147483648 } } }", "animals.stag.left_antler", "seed",
     "59999", "animals.stag.left_antler.seed = 2147483648 is out of range; 59999 is used"},
    {"an_antlers_beam", "animals { stag { right_antler { main_beam_index = -1 } } }", "animals.stag.right_antler",
     "main_beam_index", "0", "animals.stag.right_antler.main_beam_index = -1 is out of range; 0 is used"},
    {"an_antlers_typicality", "animals { stag { left_antler { typicality = inf } } }", "animals.stag.left_antler",
     "typicality", "1", "animals.stag.left_antler.typicality = inf is out of range; 1 is used"},
    {"an_antler_kept", "animals { stag { left_antler { seed = 4711 } } }", "animals.stag.left_antler", "seed", "4711",
     nullptr},
    // The deer finds its antler sides whatever their case, and so does the check.
    {"an_antler_in_capitals", "animals { stag { LEFT_ANTLER { seed = 1e30 } } }", "animals.stag.left_antler", "seed",
     "59999", "animals.stag.LEFT_ANTLER.seed = 1e30 is out of range; 59999 is used"},
    {"an_antler_in_mixed_case", "animals { stag { Right_Antler { main_beam_index = 2147483648 } } }",
     "animals.stag.right_antler", "main_beam_index", "255",
     "animals.stag.Right_Antler.main_beam_index = 2147483648 is out of range; 255 is used"},
    // A name longer than any a reader asks for is left as it stands, nothing added beside it.
    {"a_name_no_reader_asks_for",
     "animals { stag { fact_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx = inf } }",
     "animals.stag", "fact_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "inf", nullptr},
    {"a_checkpoint_of_20_kept", "checkpoints { c { diameter = 20 } }", "checkpoints.c", "diameter", "20", nullptr},
    {"a_checkpoint_of_minus_1_kept", "checkpoints { c { diameter = -1 } }", "checkpoints.c", "diameter", "-1", nullptr},
    {"a_checkpoint_of_no_number", "checkpoints { c { diameter = nan } }", "checkpoints.c", "diameter", "100",
     "checkpoints.c.diameter = nan is out of range; 100 is used"},
    {"a_trails_blood", "trails { t { blood_intensity = 1e30 } }", "trails.t", "blood_intensity", "1",
     "trails.t.blood_intensity = 1e30 is out of range; 1 is used"},
    {"a_script_points_radius", "script_points { p { radius = -inf } }", "script_points.p", "radius", "0",
     "script_points.p.radius = -inf is out of range; 0 is used"},
    {"a_start_place", "start_positions { s { position = (0, 1e30, 0) } }", "start_positions.s", "position",
     "0 1000000 0", "start_positions.s.position = (0 1e30 0) is out of range; (0, 1e+06, 0) is used"},
    {"an_ambient_animals_place", "ambient_animals { a { position = (nan, 0, 0) } }", "ambient_animals.a", "position",
     "0 0 0", "ambient_animals.a.position = (nan 0 0) is out of range; (0, 0, 0) is used"},
};

TEST_F(mission_values_t, a_key_out_of_range_is_written_back_clamped_and_reported)
{
    for (const value_case_t& c : value_cases) {
        SCOPED_TRACE(c.name);
        mission.clear();
        host_messages_reset();
        ASSERT_TRUE(mission.read_from(c.text, -1, "odd.def"));
        EXPECT_EQ(mission_check_values(nullptr, &mission, "odd.def"), c.warning ? 1u : 0u);
        const def_obj_t* object = mission.find(c.path);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->keys.size(), 1u) << "a key was added";
        const char* kept = object->get_value(c.key);
        ASSERT_NE(kept, nullptr);
        // Points are compared by their numbers, whatever the writer's spacing.
        f32 p[3], q[3];
        def_obj_t expected;
        ASSERT_TRUE(expected.set_value(c.key, c.kept));
        if (object->get_point(c.key, p) && expected.get_point(c.key, q)) {
            for (int i = 0; i < 3; ++i) EXPECT_EQ(p[i], q[i]) << i;
        } else {
            EXPECT_EQ(object->get_real(c.key, -99.0f), expected.get_real(c.key, -98.0f)) << kept;
        }
        if (c.warning) {
            EXPECT_EQ(log_count_containing(msg_warning, (std::string("odd.def: ") + c.warning).c_str()), 1) << c.warning;
        }
        EXPECT_EQ(log_count_containing(msg_warning, "is out of range"), c.warning ? 1 : 0);
    }
}

// ---- Each range at its bounds ------------------------------------------------------------------

// A checked key and the range the mission format documents for it (docs/formats/mission.md).
struct range_case_t {
    std::string section;   // the key's object as text, "%s" where the key goes
    std::string path;      // that object, dotted
    std::string key;
    bool point;            // three numbers, each held in the range
    bool whole;            // a whole number: its step is 1, a real's the next float
    f64 low, high;
};

constexpr f64 place_limit = 1.0e6;   // world units a place, a direction or a radius may reach

// Every checked key of every section, the pattern keys by every key the editor writes for them
// and one other.
std::vector<range_case_t> range_cases()
{
    std::vector<range_case_t> rows;
    const auto add = [&rows](const std::string& section, const std::string& path, const std::string& key, bool point,
                             bool whole, f64 low, f64 high) { rows.push_back({section, path, key, point, whole, low, high}); };
    const char* animal = "animals { stag { %s } }";
    const char* antler = "animals { stag { left_antler { %s } } }";
    add("general { %s }", "general", "wind_dir", true, false, -place_limit, place_limit);
    add("goals { %s }", "goals", "warn_distance", false, true, 0.0, 100000.0);
    for (i32 row = 0; row < level_mission_bonus_rows; ++row)
        add("goals { %s }", "goals", std::string("bonus_") + level_goal_table[row].key + "_param", false, true, 0.0, 1.0e6);
    add(animal, "animals.stag", "position", true, false, -place_limit, place_limit);
    add(animal, "animals.stag", "orientation", true, false, -place_limit, place_limit);
    add(animal, "animals.stag", "scale", true, false, 0.01, 100.0);
    add(animal, "animals.stag", "score", false, false, 0.0, 1.0e6);
    add(animal, "animals.stag", "weight", false, false, 0.0, 1.0e6);
    for (const char* who : {"hunter", "enemy", "prey", "mate", "partner", "rival", "pain", "call"})
        add(animal, "animals.stag", std::string("fact_") + who + "_perception", false, false, 0.0, 1.0);
    for (const char* need : {"hunger", "thirst", "tiredness", "sex", "aggression", "stress", "attack_probability"})
        add(animal, "animals.stag", std::string("val_") + need, false, false, 0.0, 1.0);
    for (const char* reaction : {"hunter", "enemy", "prey", "mate", "partner", "rival", "pain"}) {
        add(animal, "animals.stag", std::string("fact_") + reaction, false, false, 0.0, 2.0);
        add(animal, "animals.stag", std::string("fade_") + reaction, false, false, 0.0, 2.0);
    }
    add(animal, "animals.stag", "fact_bait", false, false, -1.0e6, 1.0e6);
    add(animal, "animals.stag", "fade_bait", false, false, -1.0e6, 1.0e6);
    add(antler, "animals.stag.left_antler", "seed", false, true, 0.0, 59999.0);
    add(antler, "animals.stag.left_antler", "main_beam_index", false, true, 0.0, 255.0);
    add(antler, "animals.stag.left_antler", "typicality", false, false, 0.0, 1.0);
    add(antler, "animals.stag.left_antler", "atypicality", false, false, 0.0, 1.0);
    add(antler, "animals.stag.left_antler", "scale", true, false, 0.01, 100.0);
    add(antler, "animals.stag.left_antler", "rotation", true, false, -place_limit, place_limit);
    add("checkpoints { c { %s } }", "checkpoints.c", "position", true, false, -place_limit, place_limit);
    add("checkpoints { c { %s } }", "checkpoints.c", "diameter", false, false, -place_limit, place_limit);
    add("trails { t { %s } }", "trails.t", "position", true, false, -place_limit, place_limit);
    add("trails { t { %s } }", "trails.t", "orientation", true, false, -place_limit, place_limit);
    add("trails { t { %s } }", "trails.t", "blood_intensity", false, false, 0.0, 1.0);
    add("script_points { p { %s } }", "script_points.p", "position", true, false, -place_limit, place_limit);
    add("script_points { p { %s } }", "script_points.p", "orientation", true, false, -place_limit, place_limit);
    add("script_points { p { %s } }", "script_points.p", "radius", false, false, 0.0, place_limit);
    for (const std::string placed : {"start_positions", "containers", "ambient_animals"}) {
        add(placed + " { s { %s } }", placed + ".s", "position", true, false, -place_limit, place_limit);
        add(placed + " { s { %s } }", placed + ".s", "orientation", true, false, -place_limit, place_limit);
    }
    return rows;
}

// The number one step beyond the bound, away from the range: 1 for a whole number, the next
// float for a real (how a place, a scale or a factor is kept).
f64 step_past(f64 bound, bool upwards, bool whole)
{
    if (whole) return upwards ? bound + 1.0 : bound - 1.0;
    return std::nextafter(static_cast<f32>(bound), upwards ? INFINITY : -INFINITY);
}
std::string number_text(f64 v)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// Each range holds its bounds as the file says and takes a value one step past either bound
// back to that bound, with one warning naming the key and the value as written: a range
// widened, however far, lets the step through unreported.
TEST_F(mission_values_t, each_range_keeps_its_bounds_and_clamps_one_step_past_them)
{
    const std::vector<range_case_t> rows = range_cases();
    for (const range_case_t& r : rows) {
        for (const bool upper : {false, true}) {
            const f64 bound = upper ? r.high : r.low;
            for (const bool past : {false, true}) {
                const std::string number = number_text(past ? step_past(bound, upper, r.whole) : bound);
                const std::string value = r.point ? "(" + number + ", " + number + ", " + number + ")" : number;
                SCOPED_TRACE(r.path + "." + r.key + " = " + value);
                mission.clear();
                host_messages_reset();
                const size_t slot = r.section.find("%s");
                const std::string text = r.section.substr(0, slot) + r.key + " = " + value + r.section.substr(slot + 2);
                ASSERT_TRUE(mission.read_from(text.c_str(), -1, "odd.def"));
                EXPECT_EQ(mission_check_values(nullptr, &mission, "odd.def"), past ? 1u : 0u);
                const def_obj_t* object = mission.find(r.path.c_str());
                ASSERT_NE(object, nullptr);
                f32 kept[3] = {0, 0, 0};
                if (r.point) {
                    ASSERT_TRUE(object->get_point(r.key.c_str(), kept));
                } else {
                    ASSERT_NE(object->get_value(r.key.c_str()), nullptr) << "the key is gone";
                    kept[0] = kept[1] = kept[2] = r.whole ? static_cast<f32>(object->get_int(r.key.c_str(), -7))
                                                          : object->get_real(r.key.c_str(), -7.0f);
                }
                for (int i = 0; i < 3; ++i) EXPECT_EQ(kept[i], static_cast<f32>(bound)) << i;
                // A point is named as the file holds it, its numbers apart by blanks.
                const std::string written = r.point ? "(" + number + " " + number + " " + number + ")" : number;
                const std::string warning = "odd.def: " + r.path + "." + r.key + " = " + written + " is out of range";
                EXPECT_EQ(log_count_containing(msg_warning, warning.c_str()), past ? 1 : 0);
                EXPECT_EQ(log_count_containing(msg_warning, "is out of range"), past ? 1 : 0);
            }
        }
    }
    EXPECT_GE(rows.size(), 60u);
}

}  // namespace
