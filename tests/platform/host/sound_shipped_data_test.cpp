// The rifle heard as a player hears it: in the demo valley of the shipped data, with the
// valley's ambience playing, the hunter fires (the left mouse button, through the host's input)
// into the capture device; the report stands well above the second before it and strikes at once.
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

class sound_shipped_data_t : public game_client_test_t {};

TEST_F(sound_shipped_data_t, the_rifle_report_stands_above_the_valley_and_strikes_at_once)
{
    const std::string capture = data_dir + "/capture.wav";
    host_sound_capture(capture.c_str());
    game_world_proc* w = enter_shipped_demo();
    ASSERT_NE(w, nullptr);
    hunter_t* h = hunter_of(static_cast<entity_base_t*>(w->bridge->get(slot_avatar)->data));
    ASSERT_NE(h, nullptr);
    auto* rifle = h->weapon ? dynamic_cast<weapon_rifle_t*>(static_cast<entity_base_t*>(h->weapon->data)) : nullptr;
    ASSERT_NE(rifle, nullptr);
    if (rifle->hand_state != hand_raised) rifle->raise();
    for (int i = 0; i < 120 && rifle->hand_state != hand_raised; ++i) run_frames(1);
    ASSERT_EQ(rifle->hand_state, hand_raised);
    run_frames(70);   // more than a second of the valley before the shot

    constexpr i32 mouse_left = 262;   // the host's trigger code of the left button
    ASSERT_TRUE(host_input_press(mouse_left, 1.0f));
    run_frames(1);
    ASSERT_TRUE(host_input_press(mouse_left, 0.0f));
    ASSERT_EQ(rifle->shots_fired, 1);
    const f64 shot = tw_sys_get_time();
    run_frames(30);
    const f64 end = tw_sys_get_time();
    tw_snd_device_shutdown();
    const wav_t heard = read_wav(capture);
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

}  // namespace
