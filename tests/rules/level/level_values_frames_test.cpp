// Hostile missions played as a player starts them: a mission in the home's missions folder whose
// every number of one section (the general one with the weather's hour and wind, the animals
// with their antlers and factors, the goals) is not a number, infinite, -1e30, 1e30 or 2^31
// loads under the sanitizers without a report, warns once for each key with the file, the key
// and the value, builds its level from the numbers held in range (read off the level in the
// frame that loads it, before any frame moves it: a level built from the file's own numbers
// fails there, before its animals, placed and sized by those numbers, make every frame's ground
// probes walk the whole collision tree), and the valley the GL device draws (320 x 240
// offscreen, once the level's fade is over) is lit where the same view of the mission's sane
// twin is: no light read from outside the sun's table. One program start per section; the
// missions are started one after the other in it. TW_FRAME_DUMP=<folder> keeps the frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "environment/environment.h"
#include "module/base/level_goals.h"
#include "rules/rules.h"
#include "tests/support/gl_level.h"
#include "tolv/entity_item.h"

namespace {

constexpr const char* hostile_values[] = {"nan", "inf", "-1e30", "1e30", "2147483648"};
constexpr int fade_frames = 30;   // the level's fade in from black
constexpr int ready_frames = 60;  // frames after the load the scene may take to be ready

// What the level takes for a hostile value, as the mission format's table of ranges gives it:
// a scale's factor, the warning distance (yards) and a bonus's parameter.
struct held_t {
    const char* value;
    f32 scale;      // [0.01, 100], 1 for no number
    i32 warn;       // [0, 100000], 0 for no number
    i32 param;      // [0, 1000000], 0 for no number
};
constexpr held_t held_values[] = {
    {"nan", 1.0f, 0, 0},
    {"inf", 100.0f, 100000, 1000000},
    {"-1e30", 0.01f, 0, 0},
    {"1e30", 100.0f, 100000, 1000000},
    {"2147483648", 100.0f, 100000, 1000000},
};
const held_t& held_of(const char* v)
{
    for (const held_t& h : held_values)
        if (std::string(h.value) == v) return h;
    static const held_t sane{"", 1.0f, 300, 300};   // the twin's own numbers
    return sane;
}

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

    // Starts the mission of the text from the home's missions folder, runs the one frame that
    // loads its level and asks held whether the level took the numbers held in range; then runs
    // until the scene is ready and reads the first frame after the fade. Empty when the level did
    // not start, or not as held.
    std::vector<u8> play(const std::string& name, const std::string& text,
                         const std::function<bool(game_world_proc*)>& held)
    {
        write_file("/missions/" + name + ".def", text);
        host_messages_reset();
        exec("start /missions/" + name + ".def");
        run_frames(1);
        game_world_proc* w = world();
        EXPECT_TRUE(w && w->bridge) << name;
        if (!w || !w->bridge || !held(w)) return {};
        for (int i = 0; i < ready_frames && world() == w && !w->bridge->scene_ready; ++i) run_frames(1);
        EXPECT_TRUE(world() == w && w->bridge->scene_ready) << name;
        if (world() != w || !w->bridge->scene_ready) return {};
        std::vector<u8> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(read_gl_frame(fade_frames, name, &pixels, &width, &height));
        return pixels;
    }

    // At noon, the section's twin (section_of("")) and then each hostile value's mission, each
    // level's load judged by held (given the value, "" for the twin); the checks of the warnings
    // run after each, and no pixel the twin lights may be black.
    void play_each_at_noon(const char* section, std::string (*section_of)(const char*),
                           const std::function<bool(game_world_proc*, const char*)>& held,
                           const std::function<void(const std::string&, const char*)>& warned)
    {
        const std::vector<u8> twin = play(std::string("sane_") + section, mission("    time = 7\n", section_of("")),
                                          [&](game_world_proc* w) { return held(w, ""); });
        ASSERT_GT(lit_pixels(twin), frame_pixels / 2);
        for (const char* v : hostile_values) {
            SCOPED_TRACE(v);
            const std::string name = file_name(section, v);
            const std::vector<u8> frame =
                play(name, mission("    time = 7\n", section_of(v)), [&](game_world_proc* w) { return held(w, v); });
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

    // The world's level controller, environment and animals.
    static level_ctrl_t* level_of(game_world_proc* w)
    {
        return dynamic_cast<level_ctrl_t*>(entity_of(w->bridge->get(slot_level_ctrl)));
    }
    static env_processor_t* environment_of(game_world_proc* w)
    {
        return dynamic_cast<env_processor_t*>(entity_of(w->bridge->get(slot_environment)));
    }
    static std::vector<ai_simple_t*> animals_in(game_world_proc* w)
    {
        std::vector<ai_simple_t*> out;
        ai_environment_t* ai = ai_environment_of(w->bridge);
        for (u32 i = 0; ai && i < ai->animal_count; ++i)
            if (auto* a = dynamic_cast<ai_simple_t*>(entity_of(ai->animal_item(i)))) out.push_back(a);
        return out;
    }
};

// "general": the hour and the wind. An hour outside the missions screen's rows starts the level
// at its last row, 16 (21:00): the frame is the dusk of the twin with "time = 16", not black
// models on a bleached ground; -10 is the hour that read before the sun's table.
class level_values_general_frames_t : public level_values_frames_t {};

TEST_F(level_values_general_frames_t, every_number_of_general_is_held_and_the_valley_is_lit_as_at_the_last_row)
{
    if (!start()) GTEST_SKIP() << "no EGL surfaceless platform here";
    // The level's wind is a way over the ground: a wind of no number, or none, blows a random way.
    const auto wind_held = [&](game_world_proc* w) {
        const env_processor_t* env = environment_of(w);
        EXPECT_NE(env, nullptr);
        if (!env) return false;
        const f32 length = env->base_wind_dir.length();
        EXPECT_NEAR(length, 1.0f, 1e-3f) << "the wind blows no way: " << env->base_wind_dir.x << " "
                                         << env->base_wind_dir.y << " " << env->base_wind_dir.z;
        return std::fabs(length - 1.0f) <= 1e-3f;
    };
    const std::vector<u8> twin = play("sane_general", mission("    time = 16\n    wind_dir = (0, 0, -1)\n", ""), wind_held);
    ASSERT_FALSE(twin.empty());
    std::vector<const char*> values(std::begin(hostile_values), std::end(hostile_values));
    values.push_back("-10");
    for (const char* v : values) {
        SCOPED_TRACE(v);
        const std::string name = file_name("general", v);
        const std::vector<u8> frame =
            play(name, mission(std::string("    time = ") + v + "\n    wind_dir = " + point_of(v) + "\n", ""), wind_held);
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
    // Each animal stands in the valley, its scale the twin's times the factor held.
    std::vector<f32> twin_scales;
    const auto animals_held = [&](game_world_proc* w, const char* v) {
        const std::vector<ai_simple_t*> animals = animals_in(w);
        EXPECT_EQ(animals.size(), 2u);
        if (animals.size() != 2) return false;
        bool held = true;
        for (size_t i = 0; i < animals.size(); ++i) {
            const ai_simple_t* a = animals[i];
            if (!v[0]) twin_scales.push_back(a->scale.x);
            const f32 scale = i < twin_scales.size() ? twin_scales[i] * held_of(v).scale : -1.0f;
            const bool in_valley = a->position.x >= 0.0f && a->position.x <= 5120.0f && a->position.z >= 0.0f &&
                                   a->position.z <= 5120.0f && std::isfinite(a->position.y);
            EXPECT_TRUE(in_valley) << a->name << " stands at " << a->position.x << " " << a->position.y << " "
                                   << a->position.z;
            for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(a->scale[k], scale) << a->name << " " << k;
            held = held && in_valley && std::fabs(a->scale.x - scale) <= 1e-4f * scale;
        }
        return held;
    };
    play_each_at_noon("animals", animals_of, animals_held, [&](const std::string& name, const char* v) {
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
    // The level's warning distance and every switched row's parameter are the numbers held
    // (the sharpshooter's is not read).
    const auto goals_held = [&](game_world_proc* w, const char* v) {
        const level_ctrl_t* level = level_of(w);
        EXPECT_NE(level, nullptr);
        if (!level) return false;
        const held_t& h = held_of(v);
        bool held = level->warn_distance == h.warn;
        EXPECT_EQ(level->warn_distance, h.warn);
        for (i32 row = 0; row < level_mission_bonus_rows; ++row) {
            const i32 param = row == goal_row_sharpshooter ? 0 : h.param;
            EXPECT_EQ(level->bonus_rows[row].param, param) << level_goal_table[row].key;
            held = held && level->bonus_rows[row].param == param;
        }
        return held;
    };
    play_each_at_noon("goals", goals_of, goals_held, [&](const std::string& name, const char* v) {
        expect_warned(name, "goals.warn_distance", v);
        for (i32 row = 0; row < level_mission_bonus_rows; ++row)
            expect_warned(name, std::string("goals.bonus_") + level_goal_table[row].key + "_param", v);
    });
}

}  // namespace
