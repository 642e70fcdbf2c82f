// The virtual mixer: a sound plays for its file's real length on the host's clock at its rate,
// paused and disabled time not counted; the flag bits choose the volume group, the attenuation
// with distance, looping and release by the host; files that are no Ogg Vorbis are refused.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "testkit/testkit.h"
#include "tolv/vptrlist.h"

namespace {

class virtual_mixer_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        write_file("/sounds/two_seconds.ogg", ogg_of_silence(2 * 44100));
        ASSERT_TRUE(tw_snd_init_devices());
    }
};

TEST_F(virtual_mixer_t, a_sound_plays_for_its_files_length)
{
    const intptr_t s = tw__snd_new("/sounds/two_seconds.ogg", 0, -1);
    ASSERT_NE(s, 0);
    EXPECT_NEAR(tw_snd_get_length(s), 2.0f, 1e-4f);
    EXPECT_FALSE(tw_snd_playing(s));
    ASSERT_TRUE(tw_snd_play(s));
    run_frames(119);   // 1.983 s at 1/60 s a frame
    EXPECT_TRUE(tw_snd_playing(s));
    run_frames(2);
    EXPECT_FALSE(tw_snd_playing(s));
    tw_snd_delete(s);
    EXPECT_EQ(host_sound_count(), 0);
}

TEST_F(virtual_mixer_t, paused_time_and_a_disabled_tag_do_not_count)
{
    const i32 old = tw_snd_set_current_tag(3);
    const intptr_t s = tw__snd_new("/sounds/two_seconds.ogg", 0, -1);
    tw_snd_set_current_tag(old);
    ASSERT_TRUE(tw_snd_play(s));
    run_frames(60);
    tw_snd_pause(s);
    EXPECT_TRUE(tw_snd_paused(s));
    run_frames(120);
    tw_snd_resume(s);
    tw_snd_disable_tag(3);
    run_frames(120);
    tw__snd_enable_tag(3, false);
    run_frames(59);    // 1 s + 59 frames played
    EXPECT_TRUE(tw_snd_playing(s));
    run_frames(2);
    EXPECT_FALSE(tw_snd_playing(s));
    tw_snd_delete(s);
}

// A menu over a hunt: the UI's tag enabled alone silences the world's sounds until the world's
// tag is enabled again.
TEST_F(virtual_mixer_t, an_exclusive_tag_stops_every_other_owner)
{
    int world_process = 0;   // any object stands for the owning process
    const intptr_t world = reinterpret_cast<intptr_t>(&world_process);
    const intptr_t wind = tw__snd_new("/sounds/two_seconds.ogg", 0, world);
    const intptr_t click = tw__snd_new("/sounds/two_seconds.ogg", snd_released, -1);
    EXPECT_EQ(tw_snd_get_tag(world), tw_snd_get_tag(world));
    EXPECT_NE(tw_snd_get_tag(world), 0);
    ASSERT_TRUE(tw_snd_play(wind));
    ASSERT_TRUE(tw_snd_play(click));
    tw__snd_enable_tag(0, true);   // the pause menu opens
    run_frames(180);
    EXPECT_TRUE(tw_snd_playing(wind));
    EXPECT_FALSE(tw_snd_playing(click));
    tw__snd_enable_tag(tw_snd_get_tag(world), true);
    (void)tw_snd_set_current_tag(tw_snd_get_tag(world));
    run_frames(121);
    EXPECT_FALSE(tw_snd_playing(wind));
    EXPECT_EQ(host_sound_count(), 1);   // the click was released when it had played
    tw_snd_delete(wind);
}

// Listener at the origin, default distances 1000 to 10000 world units.
TEST_F(virtual_mixer_t, a_positional_sound_falls_off_with_distance_and_follows_its_group)
{
    tw_snd_def_mm_distances(1000.0f, 10000.0f);
    const f32 origin[3] = {0, 0, 0};
    tw_snd_listener(origin, nullptr, nullptr);
    const intptr_t s = tw__snd_new("/sounds/two_seconds.ogg", snd_positional, -1);
    struct row_t { f32 x; f32 gain; };
    for (const row_t& r : {row_t{500, 1.0f}, row_t{3000, 1.0f / 3.0f}, row_t{20000, 0.1f}}) {
        SCOPED_TRACE(r.x);
        const f32 at[3] = {r.x, 0, 0};
        tw_snd_position(s, at);
        EXPECT_NEAR(host_sound_gain(s), r.gain, 1e-6f);
    }
    exec("set s_sfx_volume 0.5");
    EXPECT_NEAR(host_sound_gain(s), 0.05f, 1e-6f);
    exec("set s_sfx_enabled 0");
    EXPECT_EQ(host_sound_gain(s), 0.0f);
    tw_snd_delete(s);
}

// The flag bits against the gain: listener at the origin, the sound placed at x = 3000 with
// distances 1000 to 10000 (roll-off 1000 / 3000), effects at 0.5, music at 0.25.
struct flag_gain_case_t {
    const char* name;
    i32 flags;
    f32 gain;
};
const flag_gain_case_t flag_gain_cases[] = {
    {"plain_effect_ignores_its_place", 0, 0.5f},
    {"positional_effect_falls_off", snd_positional, 0.5f / 3.0f},
    {"looped_music_at_the_music_volume", snd_music | snd_looped, 0.25f},
    {"positional_music", snd_positional | snd_music, 0.25f / 3.0f},
    {"released_effect", snd_released, 0.5f},
    {"streamed_positional_loop", snd_positional | snd_looped | snd_streamed, 0.5f / 3.0f},
};

TEST_F(virtual_mixer_t, flag_bits_choose_the_group_and_whether_distance_counts)
{
    exec("set s_sfx_volume 0.5");
    exec("set s_music_volume 0.25");
    const f32 origin[3] = {0, 0, 0};
    const f32 at[3] = {3000, 0, 0};
    tw_snd_listener(origin, nullptr, nullptr);
    for (const flag_gain_case_t& c : flag_gain_cases) {
        SCOPED_TRACE(c.name);
        const intptr_t s = tw__snd_new("/sounds/two_seconds.ogg", c.flags, -1);
        ASSERT_NE(s, 0);
        tw_snd_distances(s, 1000.0f, 10000.0f);
        tw_snd_position(s, at);
        EXPECT_NEAR(host_sound_gain(s), c.gain, 1e-6f);
        tw_snd_delete(s);
    }
    // A positional sound not yet placed stands at the origin: heard at full volume from there,
    // and from 50000 away (beyond the max distance) at 1000 / 10000 of it.
    const intptr_t s = tw__snd_new("/sounds/two_seconds.ogg", snd_positional, -1);
    tw_snd_distances(s, 1000.0f, 10000.0f);
    EXPECT_NEAR(host_sound_gain(s), 0.5f, 1e-6f);
    const f32 far[3] = {0, 0, 50000};
    tw_snd_listener(far, nullptr, nullptr);
    EXPECT_NEAR(host_sound_gain(s), 0.05f, 1e-6f);
    tw_snd_delete(s);
}

TEST_F(virtual_mixer_t, a_looped_sound_plays_until_it_is_stopped)
{
    const intptr_t s = tw__snd_new("/sounds/two_seconds.ogg", snd_looped, -1);
    ASSERT_TRUE(tw_snd_play(s));
    run_frames(600);   // ten seconds, five times the file
    EXPECT_TRUE(tw_snd_playing(s));
    tw_snd_stop(s);
    EXPECT_FALSE(tw_snd_playing(s));
    tw_snd_delete(s);
}

// The rate scales the file time a frame advances: the two-second file at rate 2 ends after one
// second; one second at rate 1, then rate 0.5, leaves two more seconds.
TEST_F(virtual_mixer_t, the_rate_scales_how_fast_a_sound_advances)
{
    struct row_t { const char* name; f32 first_rate; int first_frames; f32 then_rate; int playing_for; };
    for (const row_t& r : {row_t{"double", 2.0f, 0, 2.0f, 60}, row_t{"halved_halfway", 1.0f, 60, 0.5f, 120},
                           row_t{"file_speed", 1.0f, 0, 1.0f, 120}}) {
        SCOPED_TRACE(r.name);
        const intptr_t s = tw__snd_new("/sounds/two_seconds.ogg", 0, -1);
        tw_snd_rate(s, r.first_rate);
        ASSERT_TRUE(tw_snd_play(s));
        run_frames(r.first_frames);
        tw_snd_rate(s, r.then_rate);
        host_sound_info_t info{};
        ASSERT_TRUE(host_sound_info(s, &info));
        EXPECT_FLOAT_EQ(info.rate, r.then_rate);
        run_frames(r.playing_for - 1);
        EXPECT_TRUE(tw_snd_playing(s));
        run_frames(2);
        EXPECT_FALSE(tw_snd_playing(s));
        tw_snd_delete(s);
    }
}

TEST_F(virtual_mixer_t, a_rate_not_above_zero_is_refused)
{
    const intptr_t s = tw__snd_new("/sounds/two_seconds.ogg", 0, -1);
    tw_snd_rate(s, 1.5f);
    for (const f32 bad : {0.0f, -1.0f, std::nanf("")}) tw_snd_rate(s, bad);
    EXPECT_EQ(log_count(msg_error, "[snd] rate refused (0)"), 1);
    EXPECT_EQ(log_count(msg_error, "[snd] rate refused (-1)"), 1);
    EXPECT_EQ(log_count(msg_error, "[snd] rate refused (nan)"), 1);
    host_sound_info_t info{};
    ASSERT_TRUE(host_sound_info(s, &info));
    EXPECT_FLOAT_EQ(info.rate, 1.5f);
    tw_snd_rate(0, 2.0f);   // no sound: nothing to refuse
    tw_snd_delete(s);
}

// A released sound goes at the first frame after it has ended or been stopped; one not yet
// played stays for its maker to play.
TEST_F(virtual_mixer_t, the_host_deletes_a_released_sound_once_it_has_played)
{
    const intptr_t once = tw__snd_new("/sounds/two_seconds.ogg", snd_released, -1);
    const intptr_t loop = tw__snd_new("/sounds/two_seconds.ogg", snd_released | snd_looped, -1);
    const intptr_t idle = tw__snd_new("/sounds/two_seconds.ogg", snd_released, -1);
    ASSERT_TRUE(tw_snd_play(once));
    ASSERT_TRUE(tw_snd_play(loop));
    run_frames(119);
    EXPECT_EQ(host_sound_count(), 3);
    run_frames(3);
    EXPECT_EQ(host_sound_count(), 2);
    host_sound_info_t info{};
    EXPECT_FALSE(host_sound_info(once, &info));
    tw_snd_stop(loop);
    run_frames(1);
    EXPECT_EQ(host_sound_count(), 1);
    EXPECT_TRUE(host_sound_info(idle, &info));
    tw_snd_delete(idle);
}

// The pool the game's lists of sound handles take their nodes from: one pool for every caller,
// four nodes a block, its blocks in the host's memory until the host is reset.
TEST_F(virtual_mixer_t, the_sound_list_pool_gives_four_nodes_a_block)
{
    bmem_manager_t* pool = tw_snd_get_msnd_mgr();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(tw_snd_get_msnd_mgr(), pool);
    const i64 blocks = host_memory_live_blocks();
    {
        vptrlist_t first(pool);
        vptrlist_t second(pool);
        for (intptr_t h = 1; h <= 3; ++h) ASSERT_TRUE(first.insert(reinterpret_cast<void*>(h)));
        ASSERT_TRUE(second.insert(reinterpret_cast<void*>(intptr_t{9})));
        EXPECT_EQ(pool->blocks_allocated(), 1u);
        ASSERT_TRUE(second.insert(reinterpret_cast<void*>(intptr_t{10})));
        EXPECT_EQ(pool->blocks_allocated(), 2u);
    }
    EXPECT_EQ(pool->live_records(), 0u);
    EXPECT_EQ(host_memory_live_blocks(), blocks + 2);   // kept for the next lists
    host_sound_reset();
    EXPECT_EQ(host_memory_live_blocks(), blocks);
}

TEST_F(virtual_mixer_t, a_file_that_is_no_ogg_vorbis_is_refused)
{
    write_file("/sounds/noise.ogg", "OggS but not really");
    EXPECT_EQ(tw__snd_new("/sounds/noise.ogg", 0, -1), 0);
    EXPECT_EQ(log_count(msg_warning, "[snd] /sounds/noise.ogg is no Ogg Vorbis file"), 1);
    EXPECT_EQ(tw__snd_new("/sounds/none.ogg", 0, -1), 0);
    EXPECT_EQ(log_count(msg_warning, "[snd] cannot open /sounds/none.ogg"), 1);
}

// A program that opens a sound through the host and returns from main without resetting the
// host first: the statics go with the sound still open (its file cached, its voice published).
TEST_F(virtual_mixer_t, a_sound_left_open_at_the_programs_end_is_closed_cleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const intptr_t s = tw__snd_new("/sounds/two_seconds.ogg", 0, -1);
            if (s == 0 || !tw_snd_play(s)) std::_Exit(2);
            run_frames(2);
            std::exit(0);   // runs the destructors of the program's statics
        },
        testing::ExitedWithCode(0), "");
}

// A file whose last page says it holds 2^40 samples, its checksum valid: a reader that believed
// it would ask for terabytes. It is refused by name, decoded or streamed, and a sound file beside
// it still plays.
TEST_F(virtual_mixer_t, a_file_claiming_more_than_it_can_hold_is_refused_by_name)
{
    // A second of noise, so that the file has several audio pages: a reader takes the length of
    // a file of one audio page from its packets.
    std::vector<float> noise(44100);
    u32 seed = 1;
    for (float& x : noise) x = static_cast<float>((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f - 0.5f;
    write_file("/sounds/ui/click.ogg", ogg_claiming_length(ogg_of_samples(noise, 44100, 0.5f), int64_t{1} << 40));
    for (const i32 flags : {0, snd_streamed, snd_music}) {
        SCOPED_TRACE(flags);
        host_messages_reset();
        EXPECT_EQ(tw__snd_new("/sounds/ui/click.ogg", flags, -1), 0);
        EXPECT_EQ(log_count(msg_warning, "[snd] /sounds/ui/click.ogg is damaged (its length is more than the file can hold)"), 1);
    }
    EXPECT_EQ(host_sound_cache_bytes(), 0);
    const intptr_t s = tw__snd_new("/sounds/two_seconds.ogg", 0, -1);
    ASSERT_NE(s, 0);
    EXPECT_NEAR(tw_snd_get_length(s), 2.0f, 1e-4f);
    tw_snd_delete(s);
}

// Half a second of noise whose last page claims a minute, a claim its bytes could hold: its
// length is the half second it decodes to, the claim named as damage in the mixer's one warning
// for a damaged file. Sixty-four sounds of it, all the mixer's voices, are over after that half
// second, so a sound played then finds a voice; streamed, it ends there too.
TEST_F(virtual_mixer_t, a_short_file_claiming_minutes_is_as_long_as_it_decodes)
{
    std::vector<float> noise(44100 / 2);
    u32 seed = 7;
    for (float& x : noise) x = static_cast<float>((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f - 0.5f;
    write_file("/sounds/claims.ogg", ogg_claiming_length(ogg_of_samples(noise, 44100, 0.5f), 60 * 44100));
    const std::string damaged = "[snd] /sounds/claims.ogg is damaged: it is played as far as it could be decoded";
    // All made before any plays, as a level makes its sounds: none has been decoded yet.
    std::vector<intptr_t> sounds;
    for (int i = 0; i < 64; ++i) {
        sounds.push_back(tw__snd_new("/sounds/claims.ogg", 0, -1));
        ASSERT_NE(sounds.back(), 0);
    }
    for (const intptr_t s : sounds) ASSERT_TRUE(tw_snd_play(s));
    run_frames(33);   // 0.55 s
    EXPECT_NEAR(tw_snd_get_length(sounds[0]), 0.5f, 0.01f);
    for (const intptr_t s : sounds) EXPECT_FALSE(tw_snd_playing(s));
    EXPECT_EQ(log_count(msg_warning, damaged), 1);
    const intptr_t next = tw__snd_new("/sounds/two_seconds.ogg", 0, -1);
    ASSERT_TRUE(tw_snd_play(next));
    run_frames(1);
    EXPECT_EQ(log_count(msg_warning, "[snd] every voice is taken: some sounds are not heard"), 0);
    for (const intptr_t s : sounds) tw_snd_delete(s);
    tw_snd_delete(next);

    host_messages_reset();
    const intptr_t stream = tw__snd_new("/sounds/claims.ogg", snd_streamed, -1);
    ASSERT_TRUE(tw_snd_play(stream));
    run_frames(33);
    EXPECT_NEAR(tw_snd_get_length(stream), 0.5f, 0.01f);
    EXPECT_FALSE(tw_snd_playing(stream));
    EXPECT_EQ(log_count(msg_warning, damaged), 1);
    tw_snd_delete(stream);
}

}  // namespace

namespace {

// A file of no sound at all plays: it has ended at once, gives its voice back, and the next
// sound takes it.
TEST_F(virtual_mixer_t, a_sound_of_no_length_ends_at_its_play)
{
    write_file("/sounds/nothing.ogg", ogg_of_silence(0));
    const intptr_t s = tw__snd_new("/sounds/nothing.ogg", 0, -1);
    ASSERT_NE(s, 0);
    EXPECT_EQ(tw_snd_get_length(s), 0.0f);
    ASSERT_TRUE(tw_snd_play(s));
    EXPECT_FALSE(tw_snd_playing(s));
    const intptr_t next = tw__snd_new("/sounds/two_seconds.ogg", 0, -1);
    ASSERT_TRUE(tw_snd_play(next));
    EXPECT_TRUE(tw_snd_playing(next));
    run_frames(1);
    tw_snd_delete(s);
    tw_snd_delete(next);
}

// Every voice taken, the clock moved on with no frame between: a sound played then takes the
// voice of one that has ended since, whether it ran to its length or its rate was raised after
// its play; while none has ended it takes the voice of the sound heard least and says so once.
TEST_F(virtual_mixer_t, a_play_between_frames_takes_the_voice_of_a_sound_ended_since)
{
    write_file("/sounds/tenth.ogg", ogg_of_silence(44100 / 10));
    struct row_t { const char* name; const char* last; f32 raised_rate; int warnings; };
    for (const row_t& r : {row_t{"ran_its_length", "/sounds/tenth.ogg", 1.0f, 0},
                           row_t{"rate_raised", "/sounds/two_seconds.ogg", 40.0f, 0},
                           row_t{"none_ended", "/sounds/two_seconds.ogg", 1.0f, 1}}) {
        SCOPED_TRACE(r.name);
        host_messages_reset();
        std::vector<intptr_t> sounds;
        for (int i = 0; i < 63; ++i) sounds.push_back(tw__snd_new("/sounds/two_seconds.ogg", 0, -1));
        sounds.push_back(tw__snd_new(r.last, 0, -1));
        for (const intptr_t s : sounds) ASSERT_TRUE(tw_snd_play(s));
        tw_snd_rate(sounds.back(), r.raised_rate);
        for (int i = 0; i < 12; ++i) host_time_next_frame();   // 0.2 s on the clock, no frame
        const intptr_t next = tw__snd_new("/sounds/two_seconds.ogg", 0, -1);
        ASSERT_TRUE(tw_snd_play(next));
        EXPECT_EQ(log_count(msg_warning, "[snd] every voice is taken: /sounds/two_seconds.ogg, the sound heard least, "
                                         "gives way to /sounds/two_seconds.ogg"), r.warnings);
        for (const intptr_t s : sounds) tw_snd_delete(s);
        tw_snd_delete(next);
        run_frames(1);
    }
}

// snd_dplaying: a one-shot from snd_play to the end of its file (a pause does not end it), a
// looped sound until it is stopped, nothing for a sound never played or no sound at all.
TEST_F(virtual_mixer_t, dplaying_tells_whether_a_played_sound_is_still_within_its_play)
{
    const intptr_t once = tw__snd_new("/sounds/two_seconds.ogg", 0, -1);
    const intptr_t loop = tw__snd_new("/sounds/two_seconds.ogg", snd_looped, -1);
    EXPECT_FALSE(tw_snd_dplaying(once));
    EXPECT_FALSE(tw_snd_dplaying(0));
    ASSERT_TRUE(tw_snd_play(once));
    ASSERT_TRUE(tw_snd_play(loop));
    run_frames(60);
    tw_snd_pause(once);
    run_frames(120);
    EXPECT_TRUE(tw_snd_dplaying(once));
    tw_snd_resume(once);
    run_frames(61);   // past its two seconds
    EXPECT_FALSE(tw_snd_dplaying(once));
    EXPECT_TRUE(tw_snd_dplaying(loop));
    tw_snd_stop(loop);
    EXPECT_FALSE(tw_snd_dplaying(loop));
    tw_snd_delete(once);
    tw_snd_delete(loop);
    EXPECT_FALSE(tw_snd_dplaying(once));
}

}  // namespace

namespace {

// ---- Devices the options list ---------------------------------------------------------------

TEST_F(virtual_mixer_t, the_devices_tests_set_are_listed_and_only_they_or_none_are_taken)
{
    ASSERT_EQ(tw_snd_device_count(), 1);   // the null output after a reset
    const host_sound_device_t devices[] = {{"Speakers", "spk"}, {"A rather long display name for the cut", "hdmi"}};
    host_sound_set_devices(devices, 2);
    ASSERT_EQ(tw_snd_device_count(), 2);
    char name[8], id[16];
    ASSERT_TRUE(tw_snd_device_get(1, name, sizeof name, id, sizeof id));
    EXPECT_STREQ(name, "A rathe");   // cut to its buffer
    EXPECT_STREQ(id, "hdmi");
    EXPECT_FALSE(tw_snd_device_get(2, name, sizeof name, id, sizeof id));
    EXPECT_FALSE(tw_snd_device_get(-1, name, sizeof name, id, sizeof id));

    // s_device takes a listed identifier (any case) or nothing at all, and refuses the rest.
    const struct {
        const char* set;
        const char* device;
    } rows[] = {{"set s_device SPK", "SPK"}, {"set s_device usb", "SPK"}, {"set s_device \"\"", ""}, {"set s_device null", ""}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.set);
        exec(r.set);
        EXPECT_STREQ(host_settings()->sound_device, r.device);
    }
}

TEST_F(virtual_mixer_t, a_restart_opens_the_chosen_device_and_apply_keeps_it)
{
    const host_sound_device_t devices[] = {{"Speakers", "spk"}};
    host_sound_set_devices(devices, 1);
    exec("set s_device spk");
    tw_snd_apply();
    EXPECT_STREQ(host_sound_open_device(), "");   // the variable alone changes no device
    EXPECT_EQ(host_sound_applies(), 1);
    ASSERT_TRUE(tw_snd_restart());
    EXPECT_STREQ(host_sound_open_device(), "spk");
    EXPECT_EQ(log_count(msg_message, "[snd] sound device \"spk\" opened at 44100 Hz"), 1);
    exec("set s_device \"\"");
    ASSERT_TRUE(tw_snd_restart());
    EXPECT_STREQ(host_sound_open_device(), "");
    EXPECT_EQ(log_count(msg_message, "[snd] running without sound"), 2);   // at the opening too
    EXPECT_EQ(host_sound_restarts(), 2);
}

}  // namespace
