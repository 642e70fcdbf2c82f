// The mixer heard through the capture device, which writes what a player would hear to a WAV
// file: the distance model the game sets up, the pan from the listener's matrix and reversed
// stereo, the mixing rate, loops, the music and effects switches and volumes taken by snd_apply,
// tags disabled and enabled again, released sounds, long and looped files decoded as they play
// and files sharing their decoder's set-up, heard as the files themselves, and the devices the
// sound tab lists.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/sound_mixer.h"
#include "testkit/testkit.h"
#include "tests/platform/host/wav_capture.h"

namespace {

class sound_capture_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        write_file("/sounds/tone.ogg", ogg_of_tone(44100, 440.0f, 0.5f));   // one second
        write_file("/sounds/short.ogg", ogg_of_tone(8820, 440.0f, 0.5f));   // a fifth of a second
        capture_path = data_dir + "/capture.wav";
        host_sound_capture(capture_path.c_str());
        ASSERT_TRUE(tw_snd_init_devices());
        // The game's distance model: 50 units a metre, full inside 1000 units, falling to 10000.
        tw_snd_distance_factor(50.0f);
        tw_snd_def_mm_distances(1000.0f, 10000.0f);
    }

    // Closes the device and reads what it captured.
    wav_t heard()
    {
        tw_snd_device_shutdown();
        return read_wav(capture_path);
    }

    intptr_t play(const char* path, i32 flags, const f32* at = nullptr)
    {
        const intptr_t s = tw__snd_new(path, flags, -1);
        EXPECT_NE(s, 0);
        if (at) tw_snd_position(s, at);
        EXPECT_TRUE(tw_snd_play(s));
        return s;
    }

    std::string capture_path;
};

// Seconds of frames: 60 a second.
int frames(double seconds)
{
    return static_cast<int>(std::lround(seconds * 60.0));
}

TEST_F(sound_capture_t, distance_and_direction_set_the_gain_of_each_channel)
{
    // The listener at the origin looking along -z (its matrix's first row is its right).
    const f32 matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const f32 origin[3] = {};
    const struct {
        const char* name;
        f32 at[3];
        bool reverse;
        double left, right;   // gain against the sound heard without a place
    } rows[] = {
        {"ahead at 250 units: full", {0, 0, -250}, false, 1.0, 1.0},
        {"ahead at 5000 units: a fifth", {0, 0, -5000}, false, 0.2, 0.2},
        {"to the left: the left channel", {-800, 0, 0}, false, 1.0, 0.2},
        {"to the left, reversed: the right channel", {-800, 0, 0}, true, 0.2, 1.0},
        {"to the right", {800, 0, 0}, false, 0.2, 1.0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        exec(r.reverse ? "set s_reverse_stereo 1" : "set s_reverse_stereo 0");
        ASSERT_TRUE(tw_snd_restart());
        tw_snd_listener(origin, matrix, origin);
        const intptr_t plain = play("/sounds/tone.ogg", 0);
        run_frames(frames(0.5));
        tw_snd_stop(plain);
        const intptr_t placed = play("/sounds/tone.ogg", snd_positional, r.at);
        run_frames(frames(0.5));
        tw_snd_stop(placed);
        run_frames(2);
        const wav_t w = heard();
        ASSERT_EQ(w.rate, 44100);
        const double reference = w.rms(0, 0.1, 0.4);
        ASSERT_GT(reference, 0.2);
        EXPECT_NEAR(w.rms(0, 0.6, 0.9) / reference, r.left, 0.03);
        EXPECT_NEAR(w.rms(1, 0.6, 0.9) / reference, r.right, 0.03);
        tw_snd_delete(plain);
        tw_snd_delete(placed);
        ASSERT_TRUE(tw_snd_init_devices());
    }
}

TEST_F(sound_capture_t, the_capture_mixes_at_s_mix_rate)
{
    for (i32 rate : {22050, 11025, 44100}) {
        SCOPED_TRACE(rate);
        exec("set s_mix_rate " + std::to_string(rate));
        ASSERT_TRUE(tw_snd_restart());
        const intptr_t s = play("/sounds/tone.ogg", 0);
        run_frames(60);
        const wav_t w = heard();
        EXPECT_EQ(w.rate, rate);
        EXPECT_NEAR(static_cast<double>(w.frames()), rate, rate * 0.02);   // one second
        // The tone resampled: as loud as at the file's own rate.
        EXPECT_NEAR(w.rms(0, 0.2, 0.8), 0.5 / std::sqrt(2.0), 0.03);
        tw_snd_delete(s);
        ASSERT_TRUE(tw_snd_init_devices());
    }
}

TEST_F(sound_capture_t, a_loop_plays_past_its_length_until_stopped)
{
    const intptr_t s = play("/sounds/short.ogg", snd_looped);
    run_frames(frames(0.7));   // three and a half times round
    tw_snd_stop(s);
    run_frames(frames(0.3));
    const wav_t w = heard();
    EXPECT_GT(w.rms(0, 0.45, 0.65), 0.3);
    EXPECT_LT(w.rms(0, 0.75, 1.0), 1e-4);
    // Where it comes round, the tone goes on without a gap.
    EXPECT_GT(w.min_rms(0, 0.05, 0.65, 0.005), 0.3);
    tw_snd_delete(s);
}

TEST_F(sound_capture_t, a_file_is_decoded_once_and_the_rate_raises_its_pitch)
{
    const intptr_t s = play("/sounds/tone.ogg", 0);
    const i64 one = host_sound_cache_bytes();
    EXPECT_EQ(one, 44100 * 2);   // one second of 16-bit mono
    const intptr_t again = tw__snd_new("/sounds/tone.ogg", 0, -1);
    EXPECT_EQ(host_sound_cache_bytes(), one);
    tw_snd_rate(s, 2.0f);   // the quad bike's engine follows its revs so
    run_frames(frames(0.7));
    const wav_t w = heard();
    // Twice as fast: over after half a second, an octave up (twice the sign changes).
    EXPECT_GT(w.min_rms(0, 0.02, 0.48, 0.01), 0.3);
    EXPECT_LT(w.rms(0, 0.52, 0.7), 1e-4);
    int changes = 0;
    for (size_t i = static_cast<size_t>(0.1 * w.rate); i < static_cast<size_t>(0.4 * w.rate); ++i)
        changes += (w.at(0, i) < 0.0f) != (w.at(0, i - 1) < 0.0f);
    EXPECT_NEAR(changes, 2 * 880 * 0.3, 6);
    tw_snd_delete(s);
    tw_snd_delete(again);
}

// Opening a file reads it and decodes nothing: a level opens many sounds at its start, and the
// frames after it decode them a few at a time. A sound played before its file is decoded is
// heard whole from its first frame.
TEST_F(sound_capture_t, opened_files_decode_over_the_frames_and_a_played_one_is_whole)
{
    write_file("/sounds/long.ogg", ogg_of_tone(5 * 44100, 440.0f, 0.5f));   // five seconds
    const intptr_t waiting = tw__snd_new("/sounds/long.ogg", 0, -1);
    ASSERT_NE(waiting, 0);
    EXPECT_NEAR(tw_snd_get_length(waiting), 5.0f, 1e-4f);   // known from the file at once
    EXPECT_EQ(host_sound_cache_bytes(), 0);
    run_frames(1);
    const i64 after_one = host_sound_cache_bytes();
    EXPECT_GT(after_one, 0);
    EXPECT_LT(after_one, 5 * 44100 * 2 / 4);   // a frame decodes a small part
    const intptr_t s = play("/sounds/tone.ogg", 0);   // opened and played in the same frame
    EXPECT_EQ(host_sound_cache_bytes(), after_one + 44100 * 2);
    run_frames(frames(1.2));
    EXPECT_EQ(host_sound_cache_bytes(), 6 * 44100 * 2);   // the waiting file done meanwhile
    const wav_t w = heard();
    // The tone from the frame it was played in (the second) for its whole second, with no gap.
    EXPECT_LT(w.rms(0, 0.0, 0.015), 1e-4);
    EXPECT_GT(w.min_rms(0, 0.03, 1.0, 0.005), 0.3);
    EXPECT_LT(w.rms(0, 1.06, 1.2), 1e-4);
    tw_snd_delete(s);
    tw_snd_delete(waiting);
}

// Readying a file's decoder costs as much as decoding a few thousand frames, so a frame that
// finishes one waiting file begins no other: the next is begun with a frame of its own.
TEST_F(sound_capture_t, a_frame_that_finishes_a_waiting_file_begins_no_other)
{
    write_file("/sounds/first.ogg", ogg_of_tone(6000, 440.0f, 0.5f));
    write_file("/sounds/second.ogg", ogg_of_tone(6000, 660.0f, 0.5f));
    const intptr_t first = tw__snd_new("/sounds/first.ogg", 0, -1);
    const intptr_t second = tw__snd_new("/sounds/second.ogg", 0, -1);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    const i64 whole = 6000 * 2;   // one file's bytes, decoded
    i64 bytes = 0;
    int frame = 0;
    while (bytes < whole && frame < 10) {
        run_frames(1);
        ++frame;
        bytes = host_sound_cache_bytes();
    }
    EXPECT_EQ(bytes, whole) << "frame " << frame;   // the first done, the second not begun
    run_frames(1);
    EXPECT_GT(host_sound_cache_bytes(), whole);
    run_frames(5);
    EXPECT_EQ(host_sound_cache_bytes(), 2 * whole);
    tw_snd_delete(first);
    tw_snd_delete(second);
}

// The frames' decoding eases off as the waiting files run out rather than stopping at once from
// its fullest pace: the frames before the last decode at most half a frame at full pace.
TEST_F(sound_capture_t, decoding_ahead_eases_off_as_the_waiting_files_run_out)
{
    write_file("/sounds/long.ogg", ogg_of_tone(5 * 44100, 440.0f, 0.5f));
    const intptr_t waiting = tw__snd_new("/sounds/long.ogg", 0, -1);
    ASSERT_NE(waiting, 0);
    std::vector<i64> decoded;   // frames decoded in each frame
    i64 before = 0;
    for (int frame = 0; frame < frames(2.0) && before < 5 * 44100 * 2; ++frame) {
        run_frames(1);
        const i64 now = host_sound_cache_bytes();
        decoded.push_back((now - before) / 2);
        before = now;
    }
    ASSERT_EQ(before, 5 * 44100 * 2);
    ASSERT_GE(decoded.size(), 10u);
    const i64 full = *std::max_element(decoded.begin(), decoded.end());
    EXPECT_GE(full, 4096);
    // The last few frames: each well under the full pace, and none more than the one before it
    // by more than a packet.
    for (size_t i = decoded.size() - 6; i + 1 < decoded.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(decoded[i], full / 2);
        EXPECT_LE(decoded[i + 1], decoded[i] + 1024);
    }
    tw_snd_delete(waiting);
}

// A stream decodes a little of its file at each call, never the whole ring at its start, and its
// play never runs dry: five seconds of music heard with no gap, to its end.
TEST_F(sound_capture_t, a_stream_filled_a_little_at_a_time_plays_without_a_gap)
{
    write_file("/sounds/long.ogg", ogg_of_tone(5 * 44100, 440.0f, 0.5f));
    const intptr_t s = play("/sounds/long.ogg", snd_music);
    run_frames(frames(5.3));
    const wav_t w = heard();
    EXPECT_GT(w.min_rms(0, 0.03, 4.98, 0.005), 0.3 * 0.7);   // at the default music volume
    EXPECT_LT(w.rms(0, 5.06, 5.25), 1e-4);
    tw_snd_delete(s);
}

TEST_F(sound_capture_t, switches_and_volumes_are_heard_at_snd_apply_without_a_restart)
{
    const intptr_t music = play("/sounds/tone.ogg", snd_music | snd_looped);
    run_frames(frames(0.3));
    exec("set s_music_enabled 0");
    tw_snd_apply();
    run_frames(frames(0.3));
    exec("set s_music_enabled 1; set s_music_volume 0.35");
    tw_snd_apply();
    run_frames(frames(0.3));
    tw_snd_stop(music);
    const intptr_t effect = play("/sounds/tone.ogg", 0);
    run_frames(frames(0.3));
    exec("set s_sfx_volume 0.5");
    tw_snd_apply();
    run_frames(frames(0.3));
    EXPECT_EQ(host_sound_restarts(), 0);
    const wav_t w = heard();
    const double full = 0.5 / std::sqrt(2.0);
    EXPECT_NEAR(w.rms(0, 0.05, 0.25), full * 0.7, 0.02);   // the default music volume
    EXPECT_LT(w.rms(0, 0.35, 0.55), 1e-4);                  // music off
    EXPECT_NEAR(w.rms(0, 0.65, 0.85), full * 0.35, 0.02);
    EXPECT_NEAR(w.rms(0, 0.95, 1.15), full, 0.02);
    EXPECT_NEAR(w.rms(0, 1.25, 1.45), full * 0.5, 0.02);
    tw_snd_delete(music);
    tw_snd_delete(effect);
}

TEST_F(sound_capture_t, a_tag_disabled_by_an_exclusive_enable_is_silent_and_goes_on_where_it_stood)
{
    const intptr_t world = tw__snd_new("/sounds/tone.ogg", 0, 0x1000);   // an owner's tag
    ASSERT_NE(world, 0);
    ASSERT_TRUE(tw_snd_play(world));
    run_frames(frames(0.4));
    tw__snd_enable_tag(0, true);   // only the interface's sounds
    run_frames(frames(0.5));
    EXPECT_TRUE(tw_snd_playing(world));
    tw__snd_enable_tag(tw_snd_get_tag(0x1000), false);
    run_frames(frames(1.0));
    EXPECT_FALSE(tw_snd_playing(world));
    const wav_t w = heard();
    EXPECT_GT(w.rms(0, 0.05, 0.35), 0.3);
    EXPECT_LT(w.rms(0, 0.45, 0.85), 1e-4);
    // The rest of its second: 0.6 s from the enabling on, then silence.
    EXPECT_GT(w.min_rms(0, 0.95, 1.45, 0.01), 0.3);
    EXPECT_LT(w.rms(0, 1.55, 1.85), 1e-4);
    tw_snd_delete(world);
}

// A restart (the sound tab's Apply) closes the device and opens it again: a sound of a silent
// half second and a tone's half second, restarted 0.6 s into it, goes on with the tone for the
// 0.4 s it has left on the new device (the capture that opens there); played from its start
// again, it would be silent there.
TEST_F(sound_capture_t, a_restart_goes_on_from_where_each_sound_stood)
{
    std::vector<float> wave(44100, 0.0f);
    for (size_t i = wave.size() / 2; i < wave.size(); ++i)
        wave[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / 44100.0));
    write_file("/sounds/late.ogg", ogg_of_samples(wave, 44100, 0.5f));
    const intptr_t s = play("/sounds/late.ogg", 0);
    run_frames(frames(0.6));
    ASSERT_TRUE(tw_snd_restart());
    run_frames(frames(0.6));
    const wav_t w = heard();
    EXPECT_GT(w.min_rms(0, 0.03, 0.36, 0.01), 0.3);
    EXPECT_LT(w.rms(0, 0.45, 0.55), 1e-4);
    tw_snd_delete(s);
}

// Four tones of half full scale played together in phase sum to twice full scale. The limiter
// holds the mix at its ceiling (-1 dBFS, 0.891): no sample passes it or reaches full scale, and
// the tone is heard at the ceiling rather than pushed below it.
TEST_F(sound_capture_t, loud_voices_together_are_held_at_the_limiters_ceiling)
{
    constexpr double ceiling = 0.891;
    std::vector<intptr_t> sounds;
    for (int i = 0; i < 4; ++i) sounds.push_back(tw__snd_new("/sounds/tone.ogg", 0, -1));
    for (const intptr_t s : sounds) ASSERT_TRUE(tw_snd_play(s));
    run_frames(frames(1.2));
    const wav_t w = heard();
    ASSERT_GT(w.frames(), static_cast<size_t>(w.rate));
    double peak = 0.0, middle_peak = 0.0;
    int full_scale = 0;
    for (size_t i = 0; i < w.frames(); ++i) {
        for (int c = 0; c < 2; ++c) {
            const double x = std::fabs(w.at(c, i));
            peak = std::max(peak, x);
            full_scale += x >= 32767.0 / 32768.0;
            if (i > static_cast<size_t>(0.2 * w.rate) && i < static_cast<size_t>(0.8 * w.rate)) middle_peak = std::max(middle_peak, x);
        }
    }
    EXPECT_LE(peak, ceiling + 1.0 / 32768.0);
    EXPECT_EQ(full_scale, 0);
    EXPECT_GT(middle_peak, ceiling - 0.01);
    EXPECT_NEAR(w.rms(0, 0.2, 0.8), ceiling / std::sqrt(2.0), 0.02);
    for (const intptr_t s : sounds) tw_snd_delete(s);
}

TEST_F(sound_capture_t, a_released_sound_is_freed_after_its_end)
{
    (void)play("/sounds/short.ogg", snd_released);
    run_frames(frames(0.1));
    EXPECT_EQ(host_sound_count(), 1);
    run_frames(frames(0.2));
    EXPECT_EQ(host_sound_count(), 0);
    const wav_t w = heard();
    EXPECT_GT(w.rms(0, 0.02, 0.18), 0.3);
    EXPECT_LT(w.rms(0, 0.22, 0.28), 1e-4);
}

// ---- Files decoded as they play -------------------------------------------------------------

// A sweep from 200 Hz to 1800 Hz and back over the given seconds, at 0.4: every stretch of it
// differs from every other, so a gap, a repeat or a seam out of place shows.
std::vector<float> sweep(double seconds)
{
    const size_t n = static_cast<size_t>(seconds * 44100);
    std::vector<float> w(n);
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(n);
        phase += 2.0 * 3.141592653589793 * (200.0 + 1600.0 * (x < 0.5 ? 2.0 * x : 2.0 - 2.0 * x)) / 44100.0;
        w[i] = static_cast<float>(0.4 * std::sin(phase));
    }
    return w;
}

// The file decoded on its own by libvorbisfile, the reference for what is heard: its mono
// samples from -1 to 1.
std::vector<float> decoded(const std::string& ogg)
{
    struct source_t {
        const std::string* bytes;
        size_t at;
    } src{&ogg, 0};
    ov_callbacks callbacks{};
    callbacks.read_func = [](void* out, size_t size, size_t count, void* from) -> size_t {
        auto* s = static_cast<source_t*>(from);
        const size_t n = std::min(size * count, s->bytes->size() - s->at);
        std::memcpy(out, s->bytes->data() + s->at, n);
        s->at += n;
        return size ? n / size : 0;
    };
    callbacks.seek_func = [](void* from, ogg_int64_t offset, int whence) -> int {
        auto* s = static_cast<source_t*>(from);
        const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(s->at)
                                                                             : static_cast<ogg_int64_t>(s->bytes->size());
        if (base + offset < 0 || base + offset > static_cast<ogg_int64_t>(s->bytes->size())) return -1;
        s->at = static_cast<size_t>(base + offset);
        return 0;
    };
    callbacks.tell_func = [](void* from) -> long { return static_cast<long>(static_cast<source_t*>(from)->at); };
    OggVorbis_File vf;
    std::vector<float> out;
    if (ov_open_callbacks(&src, &vf, nullptr, 0, callbacks) != 0) return out;
    short buf[4096];
    int section = 0;
    long bytes;
    while ((bytes = ov_read(&vf, reinterpret_cast<char*>(buf), sizeof buf, 0, 2, 1, &section)) > 0)
        for (long i = 0; i < bytes / 2; ++i) out.push_back(buf[i] / 32768.0f);
    ov_clear(&vf);
    return out;
}

// How far the left channel of what was heard strays from the file (looped when it is), once the
// two are lined up and the file scaled by the gain that fits best, from one time to another:
// the largest difference of a frame, in 16-bit steps.
double stray_from(const wav_t& w, const std::vector<float>& file, bool looped, double from, double to)
{
    const size_t first = static_cast<size_t>(from * w.rate), last = std::min(w.frames(), static_cast<size_t>(to * w.rate));
    const size_t n = file.size();
    const auto ref = [&](size_t k, size_t lag) -> double {
        if (k < lag) return 0.0;
        const size_t i = k - lag;
        return looped ? file[i % n] : i < n ? file[i] : 0.0;
    };
    // The lag (the frame the play began on, and the mix's chunk) that lines the two up best.
    size_t lag = 0;
    double best = -1.0;
    for (size_t l = 0; l < 4096; ++l) {
        double dot = 0.0;
        for (size_t k = first; k < first + 2000 && k < last; ++k) dot += w.at(0, k) * ref(k, l);
        if (dot > best) {
            best = dot;
            lag = l;
        }
    }
    double wf = 0.0, ff = 0.0;
    for (size_t k = first; k < last; ++k) {
        wf += w.at(0, k) * ref(k, lag);
        ff += ref(k, lag) * ref(k, lag);
    }
    const double gain = ff > 0.0 ? wf / ff : 0.0;
    double worst = 0.0;
    for (size_t k = first; k < last; ++k) worst = std::max(worst, std::fabs(w.at(0, k) - gain * ref(k, lag)));
    return worst * 32768.0;
}

// A file longer than a second, played looped or once, is decoded as it plays (not whole when it
// starts), and what is heard is the file: round and round without a gap or a shifted seam, or
// once to its end (the frame that ends it) and then silence.
TEST_F(sound_capture_t, a_long_file_is_decoded_as_it_plays_and_heard_as_the_file)
{
    const std::vector<float> wave = sweep(2.5);
    const std::string ogg = ogg_of_samples(wave, 44100, 0.4f);
    ASSERT_FALSE(ogg.empty());
    const std::vector<float> file = decoded(ogg);
    ASSERT_GT(file.size(), 100000u);
    // Opened first, as a level opens its sounds: the frames decode it ahead of the others, so
    // what the sweep needs is decoded as it plays.
    write_file("/sounds/waiting.ogg", ogg_of_silence(30 * 44100));
    const intptr_t waiting = tw__snd_new("/sounds/waiting.ogg", 0, -1);
    ASSERT_NE(waiting, 0);
    for (const bool looped : {true, false}) {
        SCOPED_TRACE(looped ? "looped" : "once");
        const std::string path = looped ? "/sounds/sweep_loop.ogg" : "/sounds/sweep_once.ogg";
        write_file(path, ogg);
        ASSERT_TRUE(tw_snd_init_devices());
        const i64 before = host_sound_cache_bytes();
        const intptr_t s = play(path.c_str(), looped ? snd_looped : 0);
        // A second of it at most: the rest comes as it plays.
        EXPECT_GT(host_sound_cache_bytes(), before);
        EXPECT_LE(host_sound_cache_bytes() - before, 44100 * 2);
        run_frames(frames(6.0));
        EXPECT_EQ(tw_snd_playing(s), looped);
        tw_snd_delete(s);
        const wav_t w = heard();
        ASSERT_GT(w.rms(0, 0.5, 2.0), 0.1);
        if (looped) {
            EXPECT_LE(stray_from(w, file, true, 0.05, 5.9), 2.0);   // past two seams
        } else {
            EXPECT_LE(stray_from(w, file, false, 0.05, 2.45), 2.0);
            EXPECT_LT(w.rms(0, 2.6, 5.9), 1e-4);
        }
    }
    tw_snd_delete(waiting);
}

// Files that carry the same decoder set-up (the same encoder's settings) share it: it is made
// ready once, and each file sounds as it does decoded on its own. A file of other settings makes
// its own.
TEST_F(sound_capture_t, files_of_one_encoding_share_their_decoder_set_up_and_sound_as_decoded_alone)
{
    const std::vector<float> wave = sweep(1.5);
    const std::string first = ogg_of_samples(wave, 44100, 0.4f);
    const std::string second = ogg_of_samples(std::vector<float>(wave.rbegin(), wave.rend()), 44100, 0.4f);
    const std::string other = ogg_of_samples(wave, 44100, 0.9f);
    write_file("/sounds/first.ogg", first);
    write_file("/sounds/second.ogg", second);
    write_file("/sounds/other.ogg", other);
    EXPECT_EQ(host_sound_decoding().setups, 0);
    const intptr_t a = tw__snd_new("/sounds/first.ogg", 0, -1);
    const intptr_t b = tw__snd_new("/sounds/second.ogg", 0, -1);
    EXPECT_EQ(host_sound_decoding().setups, 1);
    const intptr_t c = tw__snd_new("/sounds/other.ogg", 0, -1);
    EXPECT_EQ(host_sound_decoding().setups, 2);
    const struct {
        const char* name;
        intptr_t sound;
        const std::string* bytes;
    } rows[] = {{"the second of a set-up", b, &second}, {"its own set-up", c, &other}, {"the first", a, &first}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(tw_snd_init_devices());
        ASSERT_TRUE(tw_snd_play(r.sound));
        run_frames(frames(1.7));
        const wav_t w = heard();
        EXPECT_LE(stray_from(w, decoded(*r.bytes), false, 0.05, 1.45), 2.0);
    }
    for (const intptr_t s : {a, b, c}) tw_snd_delete(s);
}

// ---- Devices ----------------------------------------------------------------------------------

TEST_F(sound_capture_t, a_fifth_device_is_not_listed_so_the_tab_keeps_its_four)
{
    const host_sound_device_t five[] = {{"Null output", "null"}, {"Speakers", "spk"}, {"Headphones", "hp"}, {"HDMI", "hdmi"}, {"USB", "usb"}};
    host_sound_set_devices(five, 5);
    ASSERT_EQ(tw_snd_device_count(), 4);
    EXPECT_NE(tw_snd_device_count() % 5, 0);   // the tab reduces the count modulo five
    char name[64], id[32];
    ASSERT_TRUE(tw_snd_device_get(3, name, sizeof name, id, sizeof id));
    EXPECT_STREQ(id, "hdmi");
    EXPECT_FALSE(host_sound_device_known("usb"));
}

TEST_F(sound_capture_t, a_device_that_cannot_be_opened_is_reported_once_and_the_null_output_plays)
{
    host_sound_capture(nullptr);
    const host_sound_device_t devices[] = {{"Null output", "null"}, {"Gone", "gone", true}};
    host_sound_set_devices(devices, 2);
    exec("set s_device gone");
    EXPECT_FALSE(tw_snd_restart());
    EXPECT_FALSE(tw_snd_restart());
    EXPECT_EQ(log_count(msg_error, "[snd] sound device \"gone\" cannot be opened (the device refused): the null output plays instead"), 1);
    EXPECT_STREQ(host_sound_open_device(), "null");
    const intptr_t s = play("/sounds/short.ogg", 0);
    run_frames(6);
    EXPECT_TRUE(tw_snd_playing(s));
    tw_snd_delete(s);
}

}  // namespace

namespace {

// Every voice taken: 63 silent loops beside the listener and a sweep 5000 units ahead, heard at a
// fifth. A near sound played then takes the sweep's voice, the sound heard least (the sweep falls
// silent while it plays); once it has ended the sweep gets its voice back and goes on where it
// stands on the clock, not from its start. A sound farther off than every sound playing finds no
// voice and leaves the sweep playing. The warning, once, names what gave way.
TEST_F(sound_capture_t, when_every_voice_is_taken_the_sound_heard_least_gives_way_and_comes_back)
{
    const std::vector<float> wave = sweep(2.5);
    write_file("/sounds/sweep.ogg", ogg_of_samples(wave, 44100, 0.4f));
    write_file("/sounds/quiet.ogg", ogg_of_silence(44100 / 2));
    const f32 matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const f32 origin[3] = {}, beside[3] = {0, 0, -250}, ahead[3] = {0, 0, -5000}, far_ahead[3] = {0, 0, -9000};
    tw_snd_listener(origin, matrix, origin);
    std::vector<intptr_t> sounds;
    for (int i = 0; i < mix_max_voices - 1; ++i) sounds.push_back(play("/sounds/quiet.ogg", snd_positional | snd_looped, beside));
    const intptr_t swept = play("/sounds/sweep.ogg", snd_positional, ahead);
    run_frames(frames(0.5));
    const intptr_t near = play("/sounds/quiet.ogg", snd_positional, beside);
    run_frames(frames(0.7));
    EXPECT_EQ(host_sound_voices().given_back, 1);
    const intptr_t farther = play("/sounds/quiet.ogg", snd_positional, far_ahead);
    run_frames(frames(0.5));
    const host_sound_voices_t counts = host_sound_voices();
    EXPECT_EQ(counts.most_held, mix_max_voices);
    EXPECT_EQ(counts.taken, 1);
    EXPECT_EQ(counts.unheard, 1);
    EXPECT_EQ(log_count(msg_warning, "[snd] every voice is taken: /sounds/sweep.ogg, the sound heard least, gives way to "
                                     "/sounds/quiet.ogg"), 1);
    EXPECT_EQ(log_count_containing(msg_warning, "every voice is taken"), 1);
    const wav_t w = heard();
    ASSERT_EQ(w.rate, 44100);
    EXPECT_GT(w.rms(0, 0.1, 0.45), 0.2 * 0.4 / std::sqrt(2.0) * 0.8);
    EXPECT_LT(w.rms(0, 0.55, 0.95), 1e-4) << "the sweep gave way to the near sound";
    EXPECT_GT(w.rms(0, 1.1, 1.65), 0.2 * 0.4 / std::sqrt(2.0) * 0.8) << "the sweep came back";
    // Before and after it gave way the sweep lines up with the file within a frame's lag (the
    // capture mixes a frame's stretch at once): it went on from where it stood on the clock, not
    // from its start a second back, and the farther sound did not stop it.
    const auto line_up = [&](double from, i64 lo, i64 hi, i64* lag) {
        const size_t first = static_cast<size_t>(from * w.rate), n = 4410;
        double best = 0.0;
        for (i64 l = lo; l < hi; l += 1) {
            double dot = 0.0, ww = 0.0, ff = 0.0;
            for (size_t k = first; k < first + n; k += 5) {
                const i64 i = static_cast<i64>(k) - l;
                const double f = i >= 0 && i < static_cast<i64>(wave.size()) ? wave[static_cast<size_t>(i)] : 0.0;
                dot += w.at(0, k) * f;
                ww += w.at(0, k) * w.at(0, k);
                ff += f * f;
            }
            const double r = ww > 0.0 && ff > 0.0 ? dot / std::sqrt(ww * ff) : 0.0;
            if (r > best) best = r, *lag = l;
        }
        return best;
    };
    i64 before_lag = 0, after_lag = 0;
    EXPECT_GT(line_up(0.1, 0, 4096, &before_lag), 0.99);
    EXPECT_GT(line_up(1.2, before_lag - 1024, before_lag + 1024, &after_lag), 0.99);
    EXPECT_LE(std::abs(after_lag - before_lag), 735 + 256) << before_lag << " then " << after_lag;
    for (const intptr_t s : sounds) tw_snd_delete(s);
    tw_snd_delete(swept);
    tw_snd_delete(near);
    tw_snd_delete(farther);
}

}  // namespace
