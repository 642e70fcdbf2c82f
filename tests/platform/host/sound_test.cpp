// The virtual mixer: a sound plays for its file's real length on the host's clock, paused and
// disabled time not counted; files that are no Ogg Vorbis are refused.
#include <vorbis/vorbisenc.h>

#include <string>

#include "platform/testkit/testkit.h"

namespace {

// An Ogg Vorbis file of silence: mono, 44.1 kHz, the given number of samples.
std::string ogg_of_silence(long samples)
{
    std::string out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, 44100, 0.1f) != 0) return out;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    auto append = [&out](const ogg_page& p) {
        out.append(reinterpret_cast<const char*>(p.header), static_cast<size_t>(p.header_len));
        out.append(reinterpret_cast<const char*>(p.body), static_cast<size_t>(p.body_len));
    };
    while (ogg_stream_flush(&os, &page)) append(page);
    auto drain = [&] {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page)) append(page);
            }
        }
    };
    for (long done = 0; done < samples;) {
        const long n = samples - done < 1024 ? samples - done : 1024;
        float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
        for (long i = 0; i < n; ++i) buffer[0][i] = 0.0f;
        vorbis_analysis_wrote(&vd, static_cast<int>(n));
        done += n;
        drain();
    }
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &page)) append(page);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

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
    const intptr_t click = tw__snd_new("/sounds/two_seconds.ogg", 32, -1);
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
    tw_snd_delete(wind);
    tw_snd_delete(click);
}

// Listener at the origin, default distances 1000 to 10000 world units.
TEST_F(virtual_mixer_t, a_positioned_sound_falls_off_with_distance_and_follows_its_group)
{
    tw_snd_def_mm_distances(1000.0f, 10000.0f);
    const f32 origin[3] = {0, 0, 0};
    tw_snd_listener(origin, nullptr, nullptr);
    const intptr_t s = tw__snd_new("/sounds/two_seconds.ogg", 0, -1);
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

TEST_F(virtual_mixer_t, a_file_that_is_no_ogg_vorbis_is_refused)
{
    write_file("/sounds/noise.ogg", "OggS but not really");
    EXPECT_EQ(tw__snd_new("/sounds/noise.ogg", 0, -1), 0);
    EXPECT_EQ(log_count(msg_warning, "[snd] /sounds/noise.ogg is no Ogg Vorbis file"), 1);
    EXPECT_EQ(tw__snd_new("/sounds/none.ogg", 0, -1), 0);
    EXPECT_EQ(log_count(msg_warning, "[snd] cannot open /sounds/none.ogg"), 1);
}

}  // namespace
