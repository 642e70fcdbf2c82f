// The ambient sound server: loading ambients and loops, the start of a waiting sound at its
// chance and its place around the avatar, the fade over the last 1.5 s of a length, repeating
// only with the avatar away, the wait of a full interval after a sound goes back, at most two
// loops, nothing started without an avatar, and every sound deleted at destroy. The host's
// random numbers are replaced by one fixed value per test.
#include "environment/utility/ambient_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "tests/support/module_host.h"

namespace {

constexpr f32 frame = 1.0f / 60.0f;
f32 rand_value = 0.5f;

f32 fixed_rand()
{
    return rand_value;
}

host_sound_info_t info_of(intptr_t sound)
{
    host_sound_info_t info{};
    EXPECT_TRUE(host_sound_info(sound, &info));
    return info;
}

class ambient_server_test_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_table(&table).sys_rand = &fixed_rand;
        rand_value = 0.5f;
        ASSERT_TRUE(tw_snd_init_devices());
        write_file("/sounds/amb/one_second.ogg", ogg_of_silence(44100));
    }
    void TearDown() override
    {
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
    // One ambient sound of the given keys (sound and distances 100 to 300 added).
    void write_ambient(const std::string& keys)
    {
        write_file("/defs/ambients/test.def", "bird {\n sound = \"/sounds/amb/one_second.ogg\"\n min_dist = 100\n"
                                              " max_dist = 300\n" + keys + "}\n");
    }
    const ambient_sound_t* first_playing(const ambient_server_t& s) const
    {
        return static_cast<const ambient_sound_t*>(s.playing.first());
    }
    const ambient_sound_t* any_record(const ambient_server_t& s) const
    {
        const void* r = s.playing.first();
        return static_cast<const ambient_sound_t*>(r ? r : s.waiting.first());
    }
    // Runs host frames and scheduler steps together; answers the time (s from the first
    // frame) of the first step after which a sound plays, or -1.
    f32 run_until_playing(ambient_server_t& s, const vec3* avatar, int frames)
    {
        for (int i = 1; i <= frames; ++i) {
            run_frames(1);
            s.step(frame, avatar);
            if (s.playing.get_count() > 0) return static_cast<f32>(i) * frame;
        }
        return -1.0f;
    }

    host_api_t table{};
    const vec3 avatar{1000.0f, 50.0f, -200.0f};
};

struct start_case_t {
    const char* name;
    f32 r;          // every random number
    f32 start;      // s: (1 - r) x interval, the rest of the first wait
    vec3 place;     // avatar + (cos, 0, sin)(r x 2 pi) x (100 + 200 r)
};
const start_case_t start_cases[] = {
    {"timer_at_zero", 0.0f, 10.0f, {1100.0f, 50.0f, -200.0f}},
    {"timer_at_half", 0.5f, 5.0f, {800.0f, 50.0f, -200.0f}},
    {"timer_near_the_end", 0.9f, 1.0f, {1226.525f, 50.0f, -364.580f}},
};

// Probability 1 and interval 10: the first start comes within 10 s, at a place around the
// avatar between min_dist and max_dist.
TEST_F(ambient_server_test_t, a_sound_of_probability_1_starts_within_its_interval_around_the_avatar)
{
    write_ambient(" probability = 1\n repeatability = 0\n interval = 10\n");
    for (const start_case_t& c : start_cases) {
        SCOPED_TRACE(c.name);
        rand_value = c.r;
        ambient_server_t s;
        ASSERT_TRUE(s.load("/defs/ambients/test.def", ""));
        const f32 started = run_until_playing(s, &avatar, 700);
        EXPECT_NEAR(started, c.start, 2.5f * frame);
        ASSERT_NE(first_playing(s), nullptr);
        const host_sound_info_t info = info_of(first_playing(s)->sound);
        EXPECT_TRUE(info.playing);
        EXPECT_EQ(info.flags, snd_positional);
        EXPECT_NEAR(info.position[0], c.place.x, 0.01f);
        EXPECT_NEAR(info.position[1], c.place.y, 0.01f);
        EXPECT_NEAR(info.position[2], c.place.z, 0.01f);
    }
}

// A one-second one-shot of repeatability 0 with interval 4 (r 0.5): starts at 2 s, ends at 3 s,
// then waits a whole interval and starts again at 7 s.
TEST_F(ambient_server_test_t, a_one_shot_of_repeatability_0_waits_a_whole_interval_after_it_ends)
{
    write_ambient(" probability = 1\n repeatability = 0\n interval = 4\n");
    ambient_server_t s;
    ASSERT_TRUE(s.load("/defs/ambients/test.def", nullptr));
    std::vector<bool> playing;   // after each frame
    for (int i = 0; i < 8 * 60; ++i) {
        run_frames(1);
        s.step(frame, &avatar);
        playing.push_back(tw_snd_playing(any_record(s)->sound));
    }
    const auto at = [&](f32 seconds) { return static_cast<bool>(playing[static_cast<size_t>(seconds * 60.0f) - 1]); };
    EXPECT_FALSE(at(1.9f));
    EXPECT_TRUE(at(2.1f));
    EXPECT_TRUE(at(2.9f));
    EXPECT_FALSE(at(3.1f));
    EXPECT_FALSE(at(6.9f));
    EXPECT_TRUE(at(7.1f));
}

// Length 4 (looped, cut after 4 s): full volume until 1.5 s remain, then the remaining time x
// 2/3; at the end it repeats (r 0.5, repeatability 1, avatar 200 away) at full volume.
TEST_F(ambient_server_test_t, a_sound_with_a_length_fades_over_its_last_one_and_a_half_seconds)
{
    write_ambient(" probability = 1\n repeatability = 1\n interval = 2\n length = 4\n");
    ambient_server_t s;
    ASSERT_TRUE(s.load("/defs/ambients/test.def", ""));
    while (s.playing.get_count() == 0) s.step(0.25f, &avatar);   // starts at 1 s; 0.25 s played
    const intptr_t sound = first_playing(s)->sound;
    EXPECT_EQ(info_of(sound).flags, snd_positional | snd_looped);
    struct fade_t {
        f32 played, volume;
    };
    f32 played = 0.25f;
    for (const fade_t& f : {fade_t{2.5f, 1.0f}, fade_t{2.75f, 0.8333333f}, fade_t{3.5f, 0.3333333f},
                            fade_t{3.75f, 0.1666667f}, fade_t{4.0f, 1.0f}}) {
        while (played < f.played) {
            s.step(0.25f, &avatar);
            played += 0.25f;
        }
        SCOPED_TRACE(testing::Message() << "played " << played);
        EXPECT_NEAR(info_of(sound).volume, f.volume, 1e-5f);
    }
    EXPECT_EQ(s.playing.get_count(), 1u);   // repeated in place
    EXPECT_TRUE(info_of(sound).playing);
}

// At the end of a run the sound repeats only while the avatar is at least min_dist away.
TEST_F(ambient_server_test_t, a_sound_does_not_repeat_with_the_avatar_within_min_dist)
{
    write_ambient(" probability = 1\n repeatability = 1\n interval = 2\n length = 4\n");
    struct near_case_t {
        const char* name;
        f32 walk;        // world units the avatar walks toward the sound (it is 200 away)
        bool repeats;
    };
    for (const near_case_t& c : {near_case_t{"stays_away", 0.0f, true}, near_case_t{"at_min_dist", 100.0f, true},
                                 near_case_t{"walks_close", 150.0f, false}}) {
        SCOPED_TRACE(c.name);
        ambient_server_t s;
        ASSERT_TRUE(s.load("/defs/ambients/test.def", ""));
        while (s.playing.get_count() == 0) s.step(0.25f, &avatar);
        const intptr_t sound = first_playing(s)->sound;
        const vec3 moved(avatar.x - c.walk, avatar.y, avatar.z);   // the sound lies at -x (r 0.5)
        for (int i = 0; i < 15; ++i) s.step(0.25f, &moved);       // 0.25 + 15 x 0.25 = 4 s
        EXPECT_EQ(s.playing.get_count(), c.repeats ? 1u : 0u);
        EXPECT_EQ(info_of(sound).playing, c.repeats);
        EXPECT_EQ(info_of(sound).volume, 1.0f);
    }
}

TEST_F(ambient_server_test_t, only_the_first_two_loops_play)
{
    write_file("/defs/ambients/loops.def",
               "wind { loop = \"/sounds/amb/one_second.ogg\" volume = 0.5 }\n"
               "note { volume = 0.2 }\n"
               "hum { loop = \"/sounds/amb/one_second.ogg\" }\n"
               "rain { loop = \"/sounds/amb/one_second.ogg\" }\n");
    ambient_server_t s;
    ASSERT_TRUE(s.load("", "/defs/ambients/loops.def"));
    ASSERT_EQ(s.loop_count, 2);
    EXPECT_EQ(host_sound_count(), 2);
    EXPECT_EQ(info_of(s.loops[0]).volume, 0.5f);
    EXPECT_EQ(info_of(s.loops[1]).volume, 1.0f);
    run_frames(180);   // three times the file
    for (intptr_t loop : s.loops) {
        EXPECT_EQ(info_of(loop).flags, snd_looped);
        EXPECT_TRUE(info_of(loop).playing);
    }
}

// Ten seconds without an avatar start nothing and place nothing; once the avatar comes the
// sound starts within its interval (2 s).
TEST_F(ambient_server_test_t, without_an_avatar_nothing_plays_until_one_comes)
{
    write_ambient(" probability = 1\n repeatability = 0\n interval = 2\n");
    ambient_server_t s;
    ASSERT_TRUE(s.load("/defs/ambients/test.def", ""));
    EXPECT_LT(run_until_playing(s, nullptr, 600), 0.0f);
    const host_sound_info_t info = info_of(any_record(s)->sound);
    EXPECT_FALSE(info.playing);
    EXPECT_FALSE(info.positioned);
    const f32 started = run_until_playing(s, &avatar, 200);
    EXPECT_GT(started, 0.0f);
    EXPECT_LE(started, 2.0f + frame);
}

// Objects without "sound" are no ambient sounds; a file that cannot be mapped and an empty path
// are skipped without an error; destroy deletes every sound, playing ones and loops too.
TEST_F(ambient_server_test_t, load_skips_what_it_cannot_use_and_destroy_deletes_every_sound)
{
    write_file("/defs/ambients/two.def",
               "bird { sound = \"/sounds/amb/one_second.ogg\" probability = 1 interval = 1 min_dist = 1 max_dist = 2 }\n"
               "notes { interval = 3 }\n"
               "owl { sound = \"/sounds/amb/missing.ogg\" interval = 3 }\n"
               "wolf { sound = \"/sounds/amb/one_second.ogg\" interval = 50 length = 3 }\n");
    write_file("/defs/ambients/loops.def", "wind { loop = \"/sounds/amb/one_second.ogg\" }\n");
    ambient_server_t s;
    ASSERT_TRUE(s.load("/defs/ambients/missing.def", ""));
    for (const log_line_t& l : log_lines()) EXPECT_NE(l.level, msg_error) << l.text;
    ASSERT_TRUE(s.load("/defs/ambients/two.def", "/defs/ambients/loops.def"));
    EXPECT_EQ(s.waiting.get_count(), 2u);
    EXPECT_EQ(host_sound_count(), 3);
    s.step(1.0f, &avatar);
    EXPECT_EQ(s.playing.get_count(), 1u);
    s.destroy(0);
    EXPECT_EQ(host_sound_count(), 0);
    EXPECT_EQ(s.waiting.get_count() + s.playing.get_count(), 0u);
    EXPECT_EQ(s.loop_count, 0);
}

// Each host allocation of a load failing in turn: reported, and nothing kept once the server goes.
TEST_F(ambient_server_test_t, every_failed_allocation_of_a_load_is_reported_and_leaves_nothing)
{
    write_ambient(" probability = 1\n interval = 1\n");
    write_file("/defs/ambients/loops.def", "wind { loop = \"/sounds/amb/one_second.ogg\" }\n");
    const i64 allocations = fail_each_allocation(nullptr, [] {
        ambient_server_t s;
        return s.load("/defs/ambients/test.def", "/defs/ambients/loops.def") && s.waiting.get_count() == 1 &&
               s.loop_count == 1;
    });
    EXPECT_GT(allocations, 0);
    EXPECT_EQ(host_sound_count(), 0);
}

// Sounds start, fade, repeat and go back to waiting for a minute without taking host memory.
TEST_F(ambient_server_test_t, the_scheduler_allocates_nothing_per_frame)
{
    write_file("/defs/ambients/two.def",
               "bird { sound = \"/sounds/amb/one_second.ogg\" probability = 1 interval = 2 min_dist = 100 max_dist = 300 }\n"
               "wolf { sound = \"/sounds/amb/one_second.ogg\" probability = 1 repeatability = 1 interval = 3"
               " length = 4 min_dist = 100 max_dist = 300 }\n");
    ambient_server_t s;
    ASSERT_TRUE(s.load("/defs/ambients/two.def", ""));
    (void)run_until_playing(s, &avatar, 600);
    const i64 before = host_memory_allocations();
    for (int i = 0; i < 60 * 60; ++i) {
        run_frames(1);
        s.step(frame, &avatar);
    }
    EXPECT_EQ(host_memory_allocations(), before);
    EXPECT_EQ(s.waiting.get_count() + s.playing.get_count(), 2u);
}

// The demo valley's files as the build ships them: every ambient sound and both loops load.
TEST_F(ambient_server_test_t, the_shipped_demo_files_load_every_sound)
{
    namespace fs = std::filesystem;
    for (const char* folder : {"defs/ambients", "sounds/ambient"}) {
        std::error_code ec;
        fs::create_directories(fs::path(data_dir) / folder, ec);
        fs::copy(fs::path(TW_BIN_DIR) / "data" / folder, fs::path(data_dir) / folder, fs::copy_options::recursive, ec);
        ASSERT_FALSE(ec) << folder << ": " << ec.message();
    }
    ambient_server_t s;
    ASSERT_TRUE(s.load("/defs/ambients/demo.def", "/defs/ambients/demo_loops.def"));
    EXPECT_EQ(s.waiting.get_count(), 3u);
    ASSERT_EQ(s.loop_count, 2);
    EXPECT_TRUE(info_of(s.loops[0]).playing);
    EXPECT_TRUE(info_of(s.loops[1]).playing);
}

// Loading again replaces the sounds instead of adding to them.
TEST_F(ambient_server_test_t, a_second_load_replaces_the_first)
{
    write_ambient(" probability = 1\n interval = 1\n");
    write_file("/defs/ambients/loops.def", "wind { loop = \"/sounds/amb/one_second.ogg\" }\n");
    ambient_server_t s;
    ASSERT_TRUE(s.load("/defs/ambients/test.def", "/defs/ambients/loops.def"));
    ASSERT_TRUE(s.load("/defs/ambients/test.def", "/defs/ambients/loops.def"));
    EXPECT_EQ(s.waiting.get_count(), 1u);
    EXPECT_EQ(s.loop_count, 1);
    EXPECT_EQ(host_sound_count(), 2);
}

}  // namespace
