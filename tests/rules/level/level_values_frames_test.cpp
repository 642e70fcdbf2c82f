// Hostile missions played as a player starts them: a mission in the home's missions folder whose
// every number of one section (the general one with the weather's hour and wind, the animals with
// their antlers and factors, the goals) is not a number, infinite, -1e30, 1e30 or 2^31 loads
// under the sanitizers without a report, warns once for each key with the file, the key and the
// value, and the valley the GL device draws (320 x 240 offscreen, once the level's fade is over)
// is lit where the same view of the mission's sane twin is: no light read from outside the sun's
// table. One program start per section; the missions are started one after the other in it.
// TW_FRAME_DUMP=<folder> keeps the frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "module/base/level_goals.h"
#include "tests/support/gl_level.h"

namespace {

constexpr const char* hostile_values[] = {"nan", "inf", "-1e30", "1e30", "2147483648"};
constexpr int fade_frames = 30;   // the level's fade in from black

// The 29 base factors an animal of the editor carries ("ai_type" of /defs/basedefs.def).
constexpr const char* animal_factors[] = {
    "fact_hunter_perception", "fact_hunter", "fade_hunter", "fact_enemy_perception", "fact_enemy", "fade_enemy",
    "fact_prey_perception", "fact_prey", "fade_prey", "fact_mate_perception", "fact_mate", "fade_mate",
    "fact_partner_perception", "fact_partner", "fade_partner", "fact_rival_perception", "fact_rival", "fade_rival",
    "fact_pain_perception", "fact_pain", "fade_pain", "fact_call_perception", "val_hunger", "val_thirst",
    "val_tiredness", "val_sex", "val_aggression", "val_stress", "val_attack_probability"};
constexpr const char* animal_points[] = {"position", "orientation", "scale"};
constexpr const char* animal_reals[] = {"score", "weight"};
constexpr const char* antler_numbers[] = {"seed", "main_beam_index", "typicality", "atypicality"};
constexpr const char* antler_points[] = {"scale", "rotation"};

// A mission in the demo valley: "general", then the sections given.
std::string mission(const std::string& general, const std::string& rest)
{
    return "general {\n    area = \"demo_hunt\"\n    name = \"Odd numbers\"\n" + general + "}\n" + rest;
}
std::string point_of(const char* v)
{
    return std::string("(") + v + ", " + v + ", " + v + ")";
}

// The stag's antler sides as a mission spells them: in capitals where the value is infinite or
// 1e30, as the deer finds them in any case, in small letters elsewhere.
std::vector<const char*> antler_sides_of(const char* v)
{
    const std::string value = v;
    if (value == "inf" || value == "1e30") return {"LEFT_ANTLER", "Right_Antler"};
    return {"left_antler", "right_antler"};
}

// The demo mission's stag and doe, each number v ("" keeps the demo's own).
std::string animals_of(const char* v)
{
    const bool odd = v[0] != '\0';
    std::string text = "animals {\n";
    for (const char* name : {"stag", "doe"}) {
        const bool stag = std::string(name) == "stag";
        text += std::string("  ") + name + " {\n    species = \"deer\"\n    type = \"" + (stag ? "buck" : "doe") + "\"\n";
        text += "    position = " + (odd ? point_of(v) : std::string(stag ? "(1900, 60, 1950)" : "(2000, 60, 1800)")) + "\n";
        text += "    orientation = " + (odd ? point_of(v) : std::string("(0, 0, -1)")) + "\n";
        text += "    scale = " + (odd ? point_of(v) : std::string("(1, 1, 1)")) + "\n";
        text += std::string("    score = ") + (odd ? v : "60") + "\n    weight = " + (odd ? v : "80") + "\n";
        for (const char* f : animal_factors) text += std::string("    ") + f + " = " + (odd ? v : "0.5") + "\n";
        if (!stag) text += "    mate = \"stag\"\n";
        if (stag) {
            for (const char* side : antler_sides_of(v)) {
                text += std::string("    ") + side + " {\n";
                text += std::string("      seed = ") + (odd ? v : "4711") + "\n      main_beam_index = " + (odd ? v : "0") +
                        "\n      typicality = " + (odd ? v : "0.8") + "\n      atypicality = " + (odd ? v : "0.1") + "\n";
                text += "      scale = " + (odd ? point_of(v) : std::string("(1, 1, 1)")) +
                        "\n      rotation = " + (odd ? point_of(v) : std::string("(0, 0, 0)")) + "\n    }\n";
            }
        }
        text += "  }\n";
    }
    return text + "}\n";
}

// The demo's goals with every row switched on, each number v ("": the demo's 300 and 900).
std::string goals_of(const char* v)
{
    const std::string n = v[0] ? v : "300";
    std::string text = "goals {\n  slot0 = \"deer\"\n  warn_distance = " + n + "\n";
    for (i32 row = 0; row < level_mission_bonus_rows; ++row) {
        text += std::string("  bonus_") + level_goal_table[row].key + " = true\n";
        text += std::string("  bonus_") + level_goal_table[row].key + "_param = " + n + "\n";
    }
    return text + "}\n";
}

// Pixels the sane twin lights (channel sum above 48) that the frame draws black (below 12).
long blackened(const std::vector<u8>& frame, const std::vector<u8>& twin)
{
    long n = 0;
    for (size_t i = 0; i + 2 < frame.size() && i + 2 < twin.size(); i += 3) {
        const int lit = twin[i] + twin[i + 1] + twin[i + 2], drawn = frame[i] + frame[i + 1] + frame[i + 2];
        if (lit > 48 && drawn < 12) ++n;
    }
    return n;
}
// Pixels whose channels differ by more than 24 in sum.
long changed_pixels(const std::vector<u8>& a, const std::vector<u8>& b)
{
    long n = 0;
    for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
        if (std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 24) ++n;
    return n;
}
long lit_pixels(const std::vector<u8>& frame)
{
    long n = 0;
    for (size_t i = 0; i + 2 < frame.size(); i += 3) n += frame[i] + frame[i + 1] + frame[i + 2] > 48 ? 1 : 0;
    return n;
}
constexpr long frame_pixels = 320 * 240;

class level_values_frames_t : public gl_level_test_t {
protected:
    // Boots on the shipped data with the GL device; false when the machine has no EGL.
    bool start()
    {
        (void)open_gl_level("320x240x32x0", nullptr);
        return !skipped_no_egl;
    }

    // Starts the mission of the text from the home's missions folder and reads the first frame
    // after the fade; empty when the level did not start.
    std::vector<u8> play(const std::string& name, const std::string& text)
    {
        write_file("/missions/" + name + ".def", text);
        host_messages_reset();
        game_world_proc* w = enter_level(("start /missions/" + name + ".def").c_str());
        EXPECT_NE(w, nullptr) << name;
        if (!w) return {};
        std::vector<u8> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(read_gl_frame(fade_frames, name, &pixels, &width, &height));
        return pixels;
    }

    // At noon, the section's twin (section_of("")) and then each hostile value's mission; the
    // checks of the warnings run after each, and no pixel the twin lights may be black.
    void play_each_at_noon(const char* section, std::string (*section_of)(const char*),
                           const std::function<void(const std::string&, const char*)>& warned)
    {
        const std::vector<u8> twin = play(std::string("sane_") + section, mission("    time = 7\n", section_of("")));
        ASSERT_GT(lit_pixels(twin), frame_pixels / 2);
        for (const char* v : hostile_values) {
            SCOPED_TRACE(v);
            const std::string name = file_name(section, v);
            const std::vector<u8> frame = play(name, mission("    time = 7\n", section_of(v)));
            ASSERT_FALSE(frame.empty());
            warned(name, v);
            EXPECT_LT(blackened(frame, twin), frame_pixels / 100) << "lit in the twin, black here";
        }
    }
    // "odd_<section>_<value>", a minus sign spelt out.
    static std::string file_name(const char* section, const char* v)
    {
        return std::string("odd_") + section + "_" + (v[0] == '-' ? "minus" : "") + (v + (v[0] == '-'));
    }

    // Once in the warnings of the last start: "<file>: <field> = <value ...> is out of range".
    void expect_warned(const std::string& name, const std::string& field, const char* value)
    {
        const std::string head = "/missions/" + name + ".def: " + field + " = ";
        int found = 0;
        for (const log_line_t& line : log_lines()) {
            if (line.level != msg_warning) continue;
            const size_t at = line.text.find(head);
            if (at == std::string::npos) continue;
            const std::string rest = line.text.substr(at + head.size());
            if (rest.find(value) != std::string::npos && rest.find(" is out of range; ") != std::string::npos) ++found;
        }
        EXPECT_EQ(found, 1) << head << value;
    }
};

// "general": the hour and the wind. An hour outside the missions screen's rows starts the level
// at its last row, 16 (21:00): the frame is the dusk of the twin with "time = 16", not black
// models on a bleached ground; -10 is the hour that read before the sun's table.
class level_values_general_frames_t : public level_values_frames_t {};

TEST_F(level_values_general_frames_t, every_number_of_general_is_held_and_the_valley_is_lit_as_at_the_last_row)
{
    if (!start()) GTEST_SKIP() << "no EGL surfaceless platform here";
    const std::vector<u8> twin = play("sane_general", mission("    time = 16\n    wind_dir = (0, 0, -1)\n", ""));
    ASSERT_FALSE(twin.empty());
    std::vector<const char*> values(std::begin(hostile_values), std::end(hostile_values));
    values.push_back("-10");
    for (const char* v : values) {
        SCOPED_TRACE(v);
        const std::string name = file_name("general", v);
        const std::vector<u8> frame =
            play(name, mission(std::string("    time = ") + v + "\n    wind_dir = " + point_of(v) + "\n", ""));
        ASSERT_FALSE(frame.empty());
        expect_warned(name, "general.time", v);
        if (std::string(v) != "-10") expect_warned(name, "general.wind_dir", v);
        // The same dusk as the twin's: only the clouds and the wind's sway may differ.
        EXPECT_LT(changed_pixels(frame, twin), frame_pixels / 100) << "drawn otherwise than at 21:00";
        EXPECT_LT(blackened(frame, twin), frame_pixels / 100) << "lit in the twin, black here";
    }
}

// "animals": the stag's and the doe's places, facings, scales, scores, weights and factors, and
// the stag's antlers, their sides named in capitals in two of the missions. The twin is the
// demo's pair.
class level_values_animals_frames_t : public level_values_frames_t {};

TEST_F(level_values_animals_frames_t, every_number_of_the_animals_is_held_and_the_valley_is_lit)
{
    if (!start()) GTEST_SKIP() << "no EGL surfaceless platform here";
    play_each_at_noon("animals", animals_of, [&](const std::string& name, const char* v) {
        for (const char* animal : {"stag", "doe"}) {
            const std::string at = std::string("animals.") + animal + ".";
            for (const char* key : animal_points) expect_warned(name, at + key, v);
            for (const char* key : animal_reals) expect_warned(name, at + key, v);
            for (const char* key : animal_factors) expect_warned(name, at + key, v);
        }
        for (const char* side : antler_sides_of(v)) {
            const std::string at = std::string("animals.stag.") + side + ".";
            for (const char* key : antler_numbers) expect_warned(name, at + key, v);
            for (const char* key : antler_points) expect_warned(name, at + key, v);
        }
    });
}

// "goals": the warning distance and every bonus row's parameter. The twin is the demo's goals.
class level_values_goals_frames_t : public level_values_frames_t {};

TEST_F(level_values_goals_frames_t, every_number_of_the_goals_is_held_and_the_valley_is_lit)
{
    if (!start()) GTEST_SKIP() << "no EGL surfaceless platform here";
    play_each_at_noon("goals", goals_of, [&](const std::string& name, const char* v) {
        expect_warned(name, "goals.warn_distance", v);
        for (i32 row = 0; row < level_mission_bonus_rows; ++row)
            expect_warned(name, std::string("goals.bonus_") + level_goal_table[row].key + "_param", v);
    });
}

}  // namespace
