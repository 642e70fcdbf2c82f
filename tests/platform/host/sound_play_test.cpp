// A hunt heard as a player hears it: the demo mission "Stag and doe" on the data the build ships,
// played through the host's input alone (the testkit's hunt driver) with the console's
// "snd_capture" writing the mix. From the one capture: the hunter standing, then walking four
// seconds (his steps stand out of the valley's bed at the rate he walks), the grunt call used
// (X), the view turned so that the deer stand to his right, the rifle raised (Space) and fired
// into the air (the left button) beside them; the report stands far over the ambience for half a
// second, the deer's flight is heard on the right, and nowhere in the hunt is a sample clipped.
// Then a herd of 50 deer grazing ahead of him in the demo valley, the rifle raised and fired over
// it: the herd bolts at the report, its steps taking every voice of the mixer, and a second shot
// as soon as the rifle is up again, two seconds later, into the running herd's sound, is heard as
// loud as the first; so is a third once the second's report has ended and the running herd holds
// every voice.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "ai/ai.h"
#include "module/game_world_proc.h"
#include "platform/host/host.h"
#include "testkit/hunt_driver.h"
#include "testkit/testkit.h"
#include "ui/menus/menus.h"
#include "tests/platform/host/wav_capture.h"

namespace {

double db(double ratio)
{
    return 20.0 * std::log10(std::max(ratio, 1e-9));
}

// The level of the louder channel in a window (seconds of the capture).
double level(const wav_t& w, double from, double length)
{
    return std::max(w.rms(0, from, from + length), w.rms(1, from, from + length));
}

// The median level of the windows of length between two times.
double median_level(const wav_t& w, double from, double to, double length)
{
    std::vector<double> levels;
    for (double t = from; t + length <= to; t += length) levels.push_back(level(w, t, length));
    if (levels.empty()) return 0.0;
    std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(levels.size() / 2), levels.end());
    return levels[levels.size() / 2];
}

// The mean power of the louder channel between two times.
double power(const wav_t& w, double from, double to)
{
    const double l = w.rms(0, from, to), r = w.rms(1, from, to);
    return std::max(l * l, r * r);
}

// How strongly the level swings at a rate between lo and hi (Hz), as steps make it: the
// envelope (20 ms windows) between two times taken apart into its rates, the largest swing in
// the band against the median swing of the rates from 0.5 to 12 Hz outside it.
double rate_prominence(const wav_t& w, double from, double to, double lo, double hi)
{
    constexpr double window = 0.02;
    std::vector<double> env;
    for (double t = from; t + window <= to; t += window) env.push_back(level(w, t, window));
    const size_t n = env.size();
    double mean = 0.0;
    for (double e : env) mean += e / static_cast<double>(n);
    double in_band = 0.0;
    std::vector<double> others;
    for (size_t k = 1; k < n / 2; ++k) {
        const double hz = static_cast<double>(k) / (static_cast<double>(n) * window);
        if (hz < 0.5 || hz > 12.0) continue;
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < n; ++i) {
            const double a = 2.0 * M_PI * static_cast<double>(k * i) / static_cast<double>(n);
            re += (env[i] - mean) * std::cos(a);
            im -= (env[i] - mean) * std::sin(a);
        }
        const double swing = std::hypot(re, im);
        if (hz >= lo && hz <= hi) in_band = std::max(in_band, swing);
        else others.push_back(swing);
    }
    if (others.empty()) return 0.0;
    std::nth_element(others.begin(), others.begin() + static_cast<std::ptrdiff_t>(others.size() / 2), others.end());
    return in_band / std::max(others[others.size() / 2], 1e-12);
}

class sound_play_t : public testing::Test {
protected:
    void SetUp() override
    {
        home = std::filesystem::temp_directory_path().string() + "/tarnwold-sound-play-" + std::to_string(getpid());
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
        std::filesystem::create_directories(home);
        setenv("XDG_DOCUMENTS_DIR", home.c_str(), 1);
        capture = home + "/" + testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav";
    }
    void TearDown() override
    {
        if (!HasFailure()) {
            std::error_code ec;
            std::filesystem::remove_all(home, ec);
        }
    }

    // The capture's time (seconds from its start) of the game time now.
    double now() const { return tw_sys_get_time(); }
    // Boots the game with the mix captured and enters the demo valley ("map demo_hunt") from the
    // main menu; opened is the game time the capture opened at (with the devices, at stage 0).
    void enter_the_valley(hunt_driver_t* driver, double* opened)
    {
        ASSERT_TRUE(driver->boot({"set g_bullet_time 0", "snd_capture " + capture})) << driver->failure;
        *opened = now();
        ASSERT_TRUE(driver->run_until([] { return hunt_driver_t::window_shown("menu", "main"); }, 300));
        driver->give("map demo_hunt");
        ASSERT_TRUE(driver->run_until([&] { return driver->bridge() && driver->bridge()->scene_ready && driver->hunter(); }, 600));
    }

    std::string home;
    std::string capture;
};

// The demo valley ("map demo_hunt"), where the hunter carries his ten hand items with the grunt
// call first: standing, then four seconds' walk, then the call used with X.
TEST_F(sound_play_t, in_the_valley_his_steps_and_the_call_stand_out_of_the_bed)
{
    hunt_driver_t driver;
    double opened = 0.0;
    ASSERT_NO_FATAL_FAILURE(enter_the_valley(&driver, &opened));
    const hunter_t* h = driver.hunter();
    ASSERT_GE(h->item_count, 1);
    ASSERT_EQ(h->current_item, 0);
    const auto* call = dynamic_cast<const equipment_t*>(static_cast<entity_base_t*>(h->items[0]->data));
    ASSERT_NE(call, nullptr);
    ASSERT_STREQ(call->short_name, "Grunt call");

    driver.run(150);
    const double stand_from = now() - opened - 2.0, stand_to = now() - opened;
    driver.give("in_press W");
    driver.run(240);
    driver.give("in_release W");
    const double walk_to = now() - opened, walk_from = walk_to - 4.0;
    driver.run(60);
    const double call_at = now() - opened;
    driver.tap("X");
    driver.run(120);
    driver.end_keeping_log(nullptr);

    const wav_t w = read_wav(capture);
    ASSERT_EQ(w.rate, 44100);
    ASSERT_GE(static_cast<double>(w.frames()) / w.rate, call_at + 1.5);
    // The bed: the median of 50 ms windows while he stands.
    const double bed = median_level(w, stand_from, stand_to, 0.05);
    ASSERT_GT(bed, 1e-4);
    // His steps: walking adds energy over the bed, and the level swings at his pace (the walk
    // behaviours' two footfalls in 0.95 to 1.1 s) far more than at other rates.
    const double walking = power(w, walk_from + 0.2, walk_to);
    EXPECT_GE(10.0 * std::log10(walking / (bed * bed)), 6.0) << "bed " << db(bed) << " dBFS";
    EXPECT_GE(rate_prominence(w, walk_from + 0.2, walk_to, 1.6, 2.4), 3.0);
    EXPECT_LT(rate_prominence(w, stand_from, stand_to, 1.6, 2.4), 3.0);
    // The grunt: 10 dB over the bed within its first second and a half.
    double grunt = 0.0;
    for (double t = call_at; t < call_at + 1.5; t += 0.05) grunt = std::max(grunt, level(w, t, 0.05));
    EXPECT_GE(db(grunt / bed), 10.0) << "bed " << db(bed) << " dBFS";
}

// The demo mission, started from the missions screen as a player starts it (which hands the
// hunter the rifle): he looks a quarter turn to the left of the stag and doe, raises the rifle
// and fires into the air beside them; they flee from him.
TEST_F(sound_play_t, the_report_carries_the_deer_flee_on_the_right_and_nothing_clips)
{
    hunt_driver_t driver;
    ASSERT_TRUE(driver.boot({"set g_bullet_time 0", "snd_capture " + capture})) << driver.failure;
    const double opened = now();
    ASSERT_TRUE(driver.run_until([] { return hunt_driver_t::window_shown("menu", "main"); }, 300));
    driver.run(30);
    ASSERT_TRUE(driver.click("menu", "main", mmain_missions_button)) << driver.failure;
    ASSERT_TRUE(driver.run_until([] { return hunt_driver_t::window_shown("menu", "user_missions"); }, 60));
    if (hunt_driver_t::window_shown("modal", "editor_warning")) { ASSERT_TRUE(driver.click("modal", "editor_warning", userwarn_close_view)); }
    ASSERT_TRUE(driver.click("menu", "user_missions", missions_start_view)) << driver.failure;
    ASSERT_TRUE(driver.run_until([&] { return driver.bridge() && driver.bridge()->scene_ready && driver.hunter(); }, 600));
    ai_simple_t* stag = driver.animal("stag");
    ASSERT_NE(stag, nullptr);
    hunter_t* h = driver.hunter();
    // The stag to his right: he looks a quarter turn to the left of it, a little up.
    const vec3 to_stag = stag->position - h->position;
    const vec3 left_of_it = h->position + vec3(to_stag.z, 0.0f, -to_stag.x);
    ASSERT_TRUE(driver.look_at(left_of_it + vec3(0.0f, 200.0f, 0.0f), 2.0f, 120)) << driver.failure;
    driver.tap("SPACE");
    ASSERT_TRUE(driver.run_until([&] { return driver.weapon() && driver.weapon()->hand_state == hand_raised; }, 180));
    driver.run(90);
    const double quiet_from = now() - opened - 1.0;
    driver.give("in_press MOUSE1");
    driver.run(1);
    const double shot_at = now() - opened;
    driver.give("in_release MOUSE1");
    // The report and the deer's flight: they run from him until the stag is farthest from him,
    // where their flight ends and they turn back (the valley's birds may sing on any side after).
    f32 farthest = 0.0f;
    double flight_end = shot_at;
    for (int frame = 0; frame < 600; ++frame) {
        driver.run(1);
        const f32 away = (stag->position - h->position).length();
        if (away > farthest) farthest = away, flight_end = now() - opened;
    }
    driver.end_keeping_log(nullptr);

    const wav_t w = read_wav(capture);
    ASSERT_EQ(w.rate, 44100);
    ASSERT_GE(static_cast<double>(w.frames()) / w.rate, shot_at + 9.5);
    // Nothing clipped anywhere in the hunt, from the menus to the deer's flight.
    size_t clipped = 0;
    for (float s : w.samples) clipped += std::fabs(s) >= 32767.0f / 32768.0f;
    EXPECT_EQ(clipped, 0u);
    // The report: every 50 ms of its first half second 12 dB over the ambience before it.
    const double ambience = median_level(w, quiet_from, shot_at - 0.05, 0.05);
    ASSERT_GT(ambience, 1e-4);
    for (double t = shot_at; t < shot_at + 0.5; t += 0.05) {
        SCOPED_TRACE(t - shot_at);
        EXPECT_GE(db(level(w, t, 0.05) / ambience), 12.0) << "ambience " << db(ambience) << " dBFS";
    }
    // The deer's flight once the report has gone, on the right, until they stop fleeing. The bed
    // and the report's tail are the same in both channels, so the difference of the channels
    // holds only what has a place: its products with each channel give the ratio of the right
    // gain to the left.
    ASSERT_GE(flight_end, shot_at + 4.0) << "the deer's flight ends before the report has gone";
    double with_right = 0.0, with_left = 0.0, placed = 0.0;
    const size_t from = static_cast<size_t>((shot_at + 2.5) * w.rate), to = static_cast<size_t>(flight_end * w.rate);
    for (size_t i = from; i < to && i < w.frames(); ++i) {
        const double l = w.at(0, i), r = w.at(1, i), d = r - l;
        with_right += d * r;
        with_left += d * l;
        placed += d * d;
    }
    const double seconds = static_cast<double>(to - from) / w.rate;
    ASSERT_GT(std::sqrt(placed / (seconds * w.rate)), 1e-3) << "nothing placed is heard";
    ASSERT_GT(with_right, 0.0);
    EXPECT_TRUE(with_left <= 0.0 || db(with_right / with_left) >= 6.0) << with_right << " against " << with_left;
}

constexpr int herd_size = 50;

// The herd: rows of ten 50 units apart across the hunter's view, the first 450 units ahead of his
// start (2560, 2560), where he faces north-west, and each next one 60 units farther; they graze
// turned away from him.
std::string herd_mission()
{
    std::string text = "general { area = \"demo_hunt\" name = \"Herd\" time = 12 }\n"
                       "goals { slot0 = \"deer\" }\nanimals {\n";
    for (int i = 0; i < herd_size; ++i) {
        const double along = 450.0 + 60.0 * (i / 10), across = 50.0 * (i % 10 - 4.5);
        const long x = std::lround(2560.0 - 0.70710678 * along + 0.70710678 * across);
        const long z = std::lround(2560.0 - 0.70710678 * along - 0.70710678 * across);
        char line[256];
        std::snprintf(line, sizeof line,
                      "    deer%d { species = \"deer\" type = \"%s\" position = (%ld, 60, %ld) orientation = (-1, 0, -1)"
                      " scale = (1, 1, 1) score = 60 weight = 60 }\n",
                      i, i % 2 ? "doe" : "buck", x, z);
        text += line;
    }
    return text + "}\n";
}

// The loudest sample of either channel in a stretch of the capture (seconds).
double peak(const wav_t& w, double from, double to)
{
    double p = 0.0;
    for (size_t i = static_cast<size_t>(from * w.rate); i < static_cast<size_t>(to * w.rate) && i < w.frames(); ++i)
        p = std::max({p, static_cast<double>(std::fabs(w.at(0, i))), static_cast<double>(std::fabs(w.at(1, i)))});
    return p;
}

// What the voices went through at the third shot when no sound gave its voice up to it: sounds
// played without one (the shot among them, heard less than every sound holding a voice), or
// none (a voice was free, the herd's sounds no longer holding every one).
std::string third_shot_voice(const host_sound_voices_t& before, const host_sound_voices_t& after)
{
    const std::string counts = "voices given up " + std::to_string(before.taken) + " -> " + std::to_string(after.taken) +
                               ", sounds left without one " + std::to_string(before.unheard) + " -> " +
                               std::to_string(after.unheard);
    if (after.unheard > before.unheard)
        return "the third shot got no voice: every voice was held and the shot went without one, heard less than "
               "each sound holding one (" + counts + ")";
    return "the third shot took no voice from the herd: it found one free, the herd no longer holding every "
           "voice (" + counts + ")";
}

// The herd's mission written into the fresh home's missions folder.
class sound_herd_play_t : public sound_play_t {
protected:
    void SetUp() override
    {
        sound_play_t::SetUp();
        std::filesystem::create_directories(home + "/Tarnwold 3/missions");
        std::ofstream(home + "/Tarnwold 3/missions/herd.def") << herd_mission();
    }
};

// The demo valley first ("map demo_hunt"), which hands the hunter his gear, then the herd's
// mission started from the console; the rifle taken with the weapon key (G) and raised (Space).
// Each shot after the first is set against the first's peak: the second two seconds after it,
// while the first report still sounds (the report is a little over three seconds long), and a
// third once the second's report has ended, when the running herd's sounds hold every voice and
// the shot must take one from them.
TEST_F(sound_herd_play_t, every_shot_over_a_running_herd_is_heard_as_the_first)
{
    hunt_driver_t driver;
    double opened = 0.0;
    ASSERT_NO_FATAL_FAILURE(enter_the_valley(&driver, &opened));
    driver.give("start /missions/herd.def");
    driver.run(2);
    ASSERT_TRUE(driver.run_until([&] { return driver.bridge() && driver.bridge()->scene_ready && driver.hunter(); }, 600));
    ASSERT_EQ(driver.animals().size(), static_cast<size_t>(herd_size));
    const auto rifle = [&] { return driver.weapon() && driver.weapon()->weapon_kind == weapon_kind_rifle; };
    for (int step = 0; step < 8 && !rifle(); ++step) {
        driver.tap("G");
        (void)driver.run_until(rifle, 60);
    }
    ASSERT_TRUE(rifle()) << "the weapon key never brought the rifle";
    driver.tap("SPACE");
    ASSERT_TRUE(driver.run_until([&] { return driver.weapon()->hand_state == hand_raised; }, 180));
    driver.run(60);
    const auto fire = [&] {
        driver.give("in_press MOUSE1");
        driver.run(1);
        const double at = now() - opened;
        driver.give("in_release MOUSE1");
        return at;
    };
    // The next shot once the bolt has been worked and the rifle is up again, and at least the
    // frames given after the last; what the voices went through until just before it.
    long fired_at = 0;
    const auto fire_after = [&](long frames, host_sound_voices_t* voices) {
        EXPECT_TRUE(driver.run_until([&] { return driver.weapon()->hand_state == hand_raised; }, 600));
        if (driver.frame() - fired_at < frames) driver.run(static_cast<int>(frames - (driver.frame() - fired_at)));
        *voices = host_sound_voices();
        const double at = fire();
        fired_at = driver.frame() - 1;
        return at;
    };
    const auto running = [&] {
        i32 n = 0;
        for (const ai_simple_t* a : driver.animals()) n += a->speed > 300.0f ? 1 : 0;
        return n;
    };
    const i32 rounds = driver.weapon()->rounds;
    const double first = fire();
    fired_at = driver.frame() - 1;
    host_sound_voices_t before_second, before_third;
    const double second = fire_after(120, &before_second);
    const double third = fire_after(210, &before_third);
    const host_sound_voices_t after_third = host_sound_voices();
    const i32 running_at_third = running();
    driver.run(40);
    const i32 rounds_left = driver.weapon()->rounds;
    driver.end_keeping_log(nullptr);

    EXPECT_EQ(rounds_left, rounds - 3) << "every shot was fired";
    // The herd ran and its sounds took every voice before the second shot, and still held them
    // all at the third, which took the voice of one of them.
    EXPECT_GE(running_at_third, herd_size / 2) << "deer of " << herd_size << " running at the third shot";
    EXPECT_EQ(before_second.most_held, 64) << "the herd's sounds never held every voice before the second shot";
    EXPECT_GT(before_second.taken + before_second.unheard, 0)
        << "no sound found every voice taken before the second shot";
    EXPECT_GT(after_third.taken, before_third.taken) << third_shot_voice(before_third, after_third);
    const wav_t w = read_wav(capture);
    ASSERT_EQ(w.rate, 44100);
    ASSERT_GE(static_cast<double>(w.frames()) / w.rate, third + 0.5);
    const double report = peak(w, first, first + 0.1);
    ASSERT_GT(report, 0.1);
    EXPECT_GE(second - first, 2.0);
    EXPECT_GE(third - second, 3.4) << "the second report has not ended";
    const struct {
        const char* name;
        double at;
    } shots[] = {{"second, over the first report", second}, {"third, after the second report", third}};
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.name);
        const double again = peak(w, shot.at, shot.at + 0.1);
        EXPECT_LE(std::fabs(db(again / report)), 3.0) << "first " << db(report) << " dBFS, again " << db(again) << " dBFS";
    }
}

}  // namespace
