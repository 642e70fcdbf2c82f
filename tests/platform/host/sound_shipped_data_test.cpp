// The rifle heard as a player hears it: in the demo valley of the shipped data, with the
// valley's ambience playing, the hunter fires (the left mouse button, through the host's input)
// into the capture device; the report stands well above the second before it and strikes at once.
// The hunter's own steps (W held) are heard over the valley and stay well under the report.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actors/equipment/weapon_rifle.h"
#include "actors/hunter/hunter.h"
#include "platform/host/input.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/platform/host/wav_capture.h"

namespace {

class sound_shipped_data_t : public game_client_test_t {
protected:
    // The hunter's rifle, raised to fire (within two seconds), or null.
    weapon_rifle_t* raised_rifle(hunter_t* h)
    {
        auto* rifle = h->weapon ? dynamic_cast<weapon_rifle_t*>(static_cast<entity_base_t*>(h->weapon->data)) : nullptr;
        if (!rifle) return nullptr;
        if (rifle->hand_state != hand_raised) rifle->raise();
        for (int i = 0; i < 120 && rifle->hand_state != hand_raised; ++i) run_frames(1);
        return rifle->hand_state == hand_raised ? rifle : nullptr;
    }
    // The left button pressed and let go a frame later (the host's input), then half a second;
    // the game times of the shot and of the end of the capture, which is closed and read.
    wav_t fire_and_hear(weapon_rifle_t* rifle, const std::string& capture, f64* shot, f64* end)
    {
        constexpr i32 mouse_left = 262;   // the host's trigger code of the left button
        EXPECT_TRUE(host_input_press(mouse_left, 1.0f));
        run_frames(1);
        EXPECT_TRUE(host_input_press(mouse_left, 0.0f));
        EXPECT_EQ(rifle->shots_fired, 1);
        *shot = tw_sys_get_time();
        run_frames(30);
        *end = tw_sys_get_time();
        tw_snd_device_shutdown();
        return read_wav(capture);
    }
};

TEST_F(sound_shipped_data_t, the_rifle_report_stands_above_the_valley_and_strikes_at_once)
{
    const std::string capture = data_dir + "/capture.wav";
    host_sound_capture(capture.c_str());
    game_world_proc* w = enter_shipped_demo();
    ASSERT_NE(w, nullptr);
    hunter_t* h = hunter_of(static_cast<entity_base_t*>(w->bridge->get(slot_avatar)->data));
    ASSERT_NE(h, nullptr);
    weapon_rifle_t* rifle = raised_rifle(h);
    ASSERT_NE(rifle, nullptr);
    run_frames(70);   // more than a second of the valley before the shot
    f64 shot = 0.0, end = 0.0;
    const wav_t heard = fire_and_hear(rifle, capture, &shot, &end);
    ASSERT_EQ(heard.rate, 44100);

    // The level in 1 ms windows (both channels); the report's peak within the frame of the shot
    // and the next ones.
    const double shot_at = static_cast<double>(heard.frames()) / heard.rate - (end - shot);
    const auto level = [&](double t) { return std::max(heard.rms(0, t, t + 0.001), heard.rms(1, t, t + 0.001)); };
    double peak = 0.0, peak_at = 0.0;
    for (double t = shot_at - 0.05; t < shot_at + 0.2; t += 0.001)
        if (level(t) > peak) peak = level(t), peak_at = t;
    std::vector<double> before;
    for (double t = peak_at - 1.05; t < peak_at - 0.05; t += 0.001) before.push_back(level(t));
    std::nth_element(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(before.size() / 2), before.end());
    const double median = before[before.size() / 2];
    ASSERT_GT(peak, 0.1);
    EXPECT_GE(20.0 * std::log10(peak / std::max(median, 1e-6)), 12.0) << "peak " << peak << ", median " << median;
    // The attack: the report's first 5 ms, from its onset (the first of ten milliseconds in a row
    // that all reach a tenth of the peak: a bird's click in the valley lasts one or two), are
    // within 3 dB of its loudest 5 ms: the crack strikes at once, as loud as the body and the
    // tail ever come after it. (Its noise swings from one millisecond to the next, so the loudest
    // single millisecond may be anywhere in the body.)
    const auto sustained = [&](double t) {
        for (int ms = 0; ms < 10; ++ms)
            if (level(t + 0.001 * ms) < 0.1 * peak) return false;
        return true;
    };
    double onset = shot_at - 0.05;
    while (onset < peak_at && !sustained(onset)) onset += 0.001;
    const auto level_5ms = [&](double t) { return std::max(heard.rms(0, t, t + 0.005), heard.rms(1, t, t + 0.005)); };
    double loudest = 0.0, loudest_at = 0.0;
    for (double t = onset; t < shot_at + 0.2; t += 0.001)
        if (level_5ms(t) > loudest) loudest = level_5ms(t), loudest_at = t;
    EXPECT_GE(20.0 * std::log10(level_5ms(onset) / loudest), -3.0) << "the loudest 5 ms " << loudest_at - onset << " s after the onset, " << onset - shot_at << " s after the shot";
}

// Three seconds of walking (W), brushing past the plants on the way, then the shot: the hunter
// walks off (some 400 units), the loudest sample of the walk (steps and brushing over the valley)
// is at least 10 dB under the report's, and each second of it holds a step (a 10 ms level) at
// least 6 dB over the valley's median level in the second before the walk.
TEST_F(sound_shipped_data_t, the_hunters_steps_are_heard_over_the_valley_and_well_under_the_report)
{
    const std::string capture = data_dir + "/capture.wav";
    host_sound_capture(capture.c_str());
    game_world_proc* w = enter_shipped_demo();
    ASSERT_NE(w, nullptr);
    hunter_t* h = hunter_of(static_cast<entity_base_t*>(w->bridge->get(slot_avatar)->data));
    ASSERT_NE(h, nullptr);
    run_frames(120);
    const vec3 from = h->position;
    const f64 walk_start = tw_sys_get_time();
    exec("in_press W");
    run_frames(180);
    exec("in_release W");
    run_frames(30);
    const f32 walked = std::hypot(h->position.x - from.x, h->position.z - from.z);
    EXPECT_GT(walked, 300.0f) << "the hunter did not walk";
    const f64 walk_end = tw_sys_get_time();
    weapon_rifle_t* rifle = raised_rifle(h);
    ASSERT_NE(rifle, nullptr);
    f64 shot = 0.0, end = 0.0;
    const wav_t heard = fire_and_hear(rifle, capture, &shot, &end);
    ASSERT_EQ(heard.rate, 44100);

    const double length = static_cast<double>(heard.frames()) / heard.rate;
    const auto at = [&](f64 t) { return length - (end - t); };
    const auto peak = [&](double from, double to) {
        double most = 0.0;
        for (size_t i = static_cast<size_t>(std::max(0.0, from) * heard.rate); i < std::min(heard.frames(), static_cast<size_t>(to * heard.rate)); ++i)
            most = std::max({most, std::fabs(static_cast<double>(heard.at(0, i))), std::fabs(static_cast<double>(heard.at(1, i)))});
        return most;
    };
    const auto level = [&](double t) { return std::max(heard.rms(0, t, t + 0.01), heard.rms(1, t, t + 0.01)); };
    const double report = peak(at(shot) - 0.05, at(shot) + 0.3);
    const double steps = peak(at(walk_start), at(walk_end));
    std::vector<double> valley;
    for (double t = at(walk_start) - 1.0; t < at(walk_start); t += 0.01) valley.push_back(level(t));
    std::nth_element(valley.begin(), valley.begin() + static_cast<std::ptrdiff_t>(valley.size() / 2), valley.end());
    const double median = std::max(valley[valley.size() / 2], 1e-6);
    const auto db = [](double a, double b) { return 20.0 * std::log10(std::max(a, 1e-9) / std::max(b, 1e-9)); };
    std::printf("report %.1f dBFS, steps %.1f dBFS, valley %.1f dBFS, walked %.0f units\n", db(report, 1.0), db(steps, 1.0),
                db(median, 1.0), static_cast<double>(walked));
    ASSERT_GT(report, 0.5);
    EXPECT_LE(db(steps, report), -10.0) << "the loudest step " << db(steps, 1.0) << " dBFS, the report " << db(report, 1.0);
    // The walk gets going in its first half second; from then on each second holds a step.
    for (double t = at(walk_start) + 0.5; t + 1.0 <= at(walk_start) + 3.0; t += 1.0) {
        double loudest = 0.0;
        for (double u = t; u < t + 1.0; u += 0.005) loudest = std::max(loudest, level(u));
        EXPECT_GE(db(loudest, median), 6.0) << "the second from " << t - at(walk_start) << " s into the walk";
    }
}

}  // namespace
