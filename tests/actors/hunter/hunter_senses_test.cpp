// What the hunter tells the animals (noise by movement and posture), cover scent over time and
// the voice lines' delays and cool-downs, on a hunter of its own (no world), with the host's
// random numbers and sounds replaced by the test's.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "actors/hunter/hunter.h"
#include "testkit/testkit.h"
#include "tests/support/gcc_bounds_warnings.h"
#include "tests/support/module_host.h"
#include "tolv/def_obj.h"
#include "tolv/lcl.h"

namespace {

f32 next_rand = 0.0f;
int sounds_made = 0;
std::vector<std::string> sound_paths;   // of every sound made, in order

f32 fake_rand()
{
    return next_rand;
}
intptr_t fake_snd_new(const char* path, i32, intptr_t)
{
    ++sounds_made;
    sound_paths.push_back(path ? path : "");
    return 0;   // nothing is played
}

class hunter_senses_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_table(&table);
        table.sys_rand = &fake_rand;
        table._snd_new = &fake_snd_new;
        next_rand = 0.0f;
        sounds_made = 0;
        sound_paths.clear();
        // A record as player.def writes one: its sounds, no count.
        ASSERT_TRUE(voices.read_from("v { sound00 = \"/v.ogg\" }", -1, "player.def"));
        for (hunter_voice_rec_t& v : h.voices) {
            v.sounds = voices.find("v");
            v.count = 1;
            v.timeout = 10.0f;
        }
    }
    void TearDown() override
    {
        voices.clear();
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }

    host_api_t table{};
    def_pool_t voices;
    hunter_t h;
};

// Noise is the movement's noise times the posture's factor.
TEST_F(hunter_senses_t, noise_is_movement_noise_times_the_posture_factor)
{
    struct row_t { const char* name; i32 posture; i32 state; f32 noise; };
    const row_t rows[] = {
        {"crouched_walking", hunter_crouch, hunter_forward, 0.375f},
        {"prone_still", hunter_prone, hunter_still, 0.15f},
        {"standing_running", hunter_stand, hunter_run, 0.9f},
        {"dead", hunter_dead, hunter_still, 0.0f},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        h.posture = r.posture;
        h.move_state = r.state;
        EXPECT_FLOAT_EQ(h.get_noise(), r.noise);
    }
    h.posture = hunter_crouch;
    EXPECT_EQ(h.get_visibility(), 0.75f);
    h.posture = hunter_prone;
    EXPECT_EQ(h.get_visibility(), 0.5f);
    h.posture = hunter_dead;
    EXPECT_EQ(h.get_visibility(), 1.0f);
}

// Two scents that drive the level below 0 are over-use: the hunter smells at 1.0 and fades by
// 0.01 a second back to 0.8, where the scent ends.
TEST_F(hunter_senses_t, over_use_of_cover_scent_smells_strongly_then_fades_to_normal)
{
    h.apply_cover_scent(0.5f, 0.02f);
    EXPECT_NEAR(h.scent_level, 0.3f, 1e-6f);
    EXPECT_EQ(h.scent_rate, 0.02f);
    EXPECT_TRUE(h.scent_active);
    h.apply_cover_scent(0.5f, 0.02f);
    EXPECT_EQ(h.scent_level, 1.0f);
    EXPECT_EQ(h.scent_rate, -0.01f);
    for (int i = 0; i < 10; ++i) h.update_scent(1.0f);
    EXPECT_NEAR(h.get_scent(), 0.9f, 1e-5f);
    EXPECT_TRUE(h.scent_active);
    for (int i = 0; i < 11; ++i) h.update_scent(1.0f);
    EXPECT_EQ(h.get_scent(), 0.8f);
    EXPECT_FALSE(h.scent_active);
    // A scent on top of the over-use restarts it.
    h.apply_cover_scent(0.1f, 0.02f);
    h.apply_cover_scent(0.7f, 0.02f);
    h.scent_rate = -0.01f;
    h.apply_cover_scent(0.1f, 0.02f);
    EXPECT_EQ(h.scent_level, 1.0f);
}

// A working scent blends the rates: (amount + d) / (amount / new + d / old), d = 0.8 - level.
TEST_F(hunter_senses_t, a_second_scent_blends_the_rates_by_what_each_brings)
{
    h.apply_cover_scent(0.2f, 0.01f);    // level 0.6, rate 0.01
    h.apply_cover_scent(0.2f, 0.04f);    // level 0.4, d = 0.4: (0.2 + 0.4) / (0.2 / 0.04 + 0.4 / 0.01)
    EXPECT_NEAR(h.scent_level, 0.4f, 1e-6f);
    EXPECT_NEAR(h.scent_rate, 0.6f / 45.0f, 1e-6f);
}

// Delayed lines wait their timeout; a new one replaces the one waiting. "hit" is taken one
// time in 15 and "miss" one time in 10.
TEST_F(hunter_senses_t, a_new_hit_animal_replaces_a_pending_miss)
{
    next_rand = 0.05f;
    h.say(1);
    EXPECT_EQ(h.pending_voice, 1);
    EXPECT_EQ(h.voice_delay, 10.0f);
    h.say(3);
    EXPECT_EQ(h.pending_voice, 3);
    next_rand = 0.2f;                  // above 1/10 and 1/15: neither is taken
    h.say(1);
    h.say(0);
    EXPECT_EQ(h.pending_voice, 3);
    next_rand = 0.06f;                 // below 1/15
    h.say(0);
    EXPECT_EQ(h.pending_voice, 0);
    EXPECT_EQ(sounds_made, 0);
}

// Events 9 to 14 sound at once and then rest for (r + 0.5) x timeout: at least half of it.
TEST_F(hunter_senses_t, immediate_lines_repeat_no_sooner_than_half_their_timeout)
{
    for (i32 e = 9; e <= 14; ++e) {
        SCOPED_TRACE(e);
        next_rand = 0.0f;
        sounds_made = 0;
        h.voices[e].timer = -1.0f;
        h.say(e);
        EXPECT_EQ(sounds_made, 1);
        EXPECT_EQ(h.voices[e].timer, 5.0f);
        h.say(e);
        EXPECT_EQ(sounds_made, 1);
        h.voices[e].timer -= 4.9f;
        h.say(e);
        EXPECT_EQ(sounds_made, 1);
        h.voices[e].timer -= 0.2f;
        h.say(e);
        EXPECT_EQ(sounds_made, 2);
    }
}

// The voices of the shipped player.def: every event has its lines, and each line said at once
// sounds the one its record lists.
TEST_F(hunter_senses_t, the_shipped_voices_speak)
{
    TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
    std::ifstream file(std::string(TW_SOURCE_DIR) + "/data/defs/player.def", std::ios::binary);
    TW_GCC_BOUNDS_WARNINGS_ON
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    def_pool_t shipped;
    ASSERT_TRUE(shipped.read_from(text.str().c_str(), -1, "player.def"));
    h.load_voices(shipped.find("hunters"));
    for (i32 e = 0; e < hunter_voice_count; ++e) EXPECT_GT(h.voices[e].count, 0) << e;
    for (i32 e = 9; e <= 14; ++e) h.say(e);
    const std::string folder = "/sounds/player/voice/";
    EXPECT_EQ(sound_paths, (std::vector<std::string>{folder + "action01.ogg", folder + "attacked01.ogg",
                                                     folder + "monster01.ogg", folder + "small01.ogg",
                                                     folder + "trail01.ogg", folder + "trophy01.ogg"}));
}

// The glimpse's words: yards down to tens, the compass by quarters around the heading.
TEST(hunter_glimpse_words_t, yards_round_down_to_tens_and_the_compass_takes_quarters)
{
    EXPECT_EQ(hunter_glimpse_yards(1000.0f), 20);    // 21.87 yards
    EXPECT_EQ(hunter_glimpse_yards(4571.0f), 90);    // 99.98
    EXPECT_EQ(hunter_glimpse_yards(4573.0f), 100);   // 100.02
    struct row_t { f32 heading; const char* key; };
    const row_t rows[] = {{0.0f, "@@g_ht_north@@"},  {44.9f, "@@g_ht_north@@"}, {45.0f, "@@g_ht_west@@"},
                          {180.0f, "@@g_ht_south@@"}, {-90.0f, "@@g_ht_east@@"}, {-45.1f, "@@g_ht_east@@"},
                          {314.9f, "@@g_ht_east@@"}};
    for (const row_t& r : rows) EXPECT_STREQ(hunter_compass(r.heading), r.key) << r.heading;
}

// An animal glimpsed at a distance or heading gone astray (a position from a damaged file): the
// yards are held to what the line can print, and what is not a number reads 0 yards and north.
TEST(hunter_glimpse_words_t, distances_and_headings_past_a_number_read_safely)
{
    const f32 nan_f = std::numeric_limits<f32>::quiet_NaN(), inf_f = std::numeric_limits<f32>::infinity();
    const struct { const char* name; f32 distance; i32 yards; } distances[] = {
        {"far_past_the_integers", 1e30f, 2147483640}, {"infinite", inf_f, 2147483640}, {"not_a_number", nan_f, 0},
    };
    for (const auto& d : distances) {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(hunter_glimpse_yards(d.distance), d.yards);
    }
    EXPECT_STREQ(hunter_compass(nan_f), "@@g_ht_north@@");
    EXPECT_STREQ(hunter_compass(inf_f), "@@g_ht_north@@");
}

}  // namespace

namespace {

const char* glimpse_line = "An animal %d yards %s.";

const char* fake_text(const char* key)
{
    if (std::string(key) == "g_ht_glimpseanimal") return glimpse_line;
    if (std::string(key) == "g_ht_west") return "west";
    return nullptr;
}

// The localised line takes the yards and the compass word in its "%d" and "%s"; it is never a
// printf format, so other conversions stay as written; a line without either gets both after it.
TEST(hunter_glimpse_words_t, the_glimpse_line_fills_its_two_places_and_nothing_else)
{
    lcl_api_request();
    const lcl_text_fn before = lcl_callback(&fake_text);
    char out[64];
    struct row_t { const char* line; const char* text; };
    const row_t rows[] = {
        {"An animal %d yards %s.", "An animal 120 yards west."},
        {"%s, %d yards %n%s%d", "west, 120 yards %n%s%d"},
        {"Look!", "Look! 120 west"},
    };
    for (const row_t& r : rows) {
        glimpse_line = r.line;
        hunter_glimpse_text(120, "@@g_ht_west@@", out, sizeof out);
        EXPECT_STREQ(out, r.text);
    }
    glimpse_line = "An animal %d yards %s.";
    hunter_glimpse_text(120, "@@g_ht_west@@", out, 10);
    EXPECT_STREQ(out, "An animal");
    (void)lcl_callback(before);
    lcl_api_release();
}

}  // namespace
