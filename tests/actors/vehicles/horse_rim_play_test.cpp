// The horse galloped at the valley's rim through the host's input alone, its ride heard in the
// host's captured mix: W and Shift held, the rider steering for the nearest edge of the map, so
// that the ground ahead refuses the horse again and again and it backs off, bolts, twitches and
// stands. Wherever it stands still for half a second or more, the mix is as quiet as with the
// horse standing before the ride: a standing horse's hooves are silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "testkit/hunt_driver.h"
#include "testkit/move_driver.h"
#include "tests/platform/host/wav_capture.h"

namespace {

constexpr int frames_per_second = 60;           // the hunt driver's frames
constexpr int gallop_seconds = 30;
constexpr double window = 0.1;                  // s of the mix each level is measured over
constexpr f32 still_distance = 1.0f;            // units in half a second that count as standing

f32 wrap(f32 degrees)
{
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180.0f) degrees -= 360.0f;
    if (degrees <= -180.0f) degrees += 360.0f;
    return degrees;
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

double db(double a, double b)
{
    return 20.0 * std::log10(std::max(a, 1e-6) / std::max(b, 1e-6));
}

TEST(horse_rim_play_t, a_horse_that_stands_at_the_rim_has_silent_hooves)
{
    const std::string home = play_home("tarnwold-horse-rim");
    {
        hunt_driver_t driver;
        move_driver_t mover(&driver);
        ASSERT_TRUE(mover.start_area("demo_hunt")) << mover.failure;
        ASSERT_TRUE(mover.mount("actors.horse")) << mover.failure;
        vehicle_t* v = mover.vehicle("actors.horse");
        ASSERT_NE(v, nullptr);
        vec3 lo, hi;
        ASSERT_TRUE(mover.map_bounds(&lo, &hi));

        const std::string capture = home + "/ride.wav";
        driver.give("snd_capture " + capture);
        const int quiet_frames = frames_per_second * 2;   // the horse standing, ridden, before the gallop
        driver.run(quiet_frames);
        driver.give("in_press W");
        driver.give("in_press LSHIFT");
        // Headed for the nearest edge of the map, steering when more than 15 degrees off it.
        vec3 p;
        v->get_position(&p);
        const f32 edges[4] = {p.x - lo.x, hi.x - p.x, p.z - lo.z, hi.z - p.z};
        const int nearest = static_cast<int>(std::min_element(edges, edges + 4) - edges);
        const f32 want = nearest == 0 ? 90.0f : nearest == 1 ? -90.0f : nearest == 2 ? 180.0f : 0.0f;
        std::vector<vec3> path;
        const char* steering = nullptr;
        for (int i = 0; i < gallop_seconds * frames_per_second; ++i) {
            v->get_position(&p);
            path.push_back(p);
            vec3 angles;
            v->get_orientation(&angles);
            const f32 off = wrap(want - angles.y);
            const char* key = off > 15.0f ? "A" : (off < -15.0f ? "D" : nullptr);
            if (key != steering) {
                if (steering) driver.give(std::string("in_release ") + steering);
                if (key) driver.give(std::string("in_press ") + key);
                steering = key;
            }
            driver.run(1);
        }
        if (steering) driver.give(std::string("in_release ") + steering);
        driver.give("in_release W");
        driver.give("in_release LSHIFT");
        driver.give("snd_capture \"\"");
        driver.run(2);
        const wav_t heard = read_wav(capture);
        ASSERT_EQ(heard.rate, 44100);

        // Frame f of the gallop is heard from (quiet_frames + f) / 60 s into the capture.
        const auto level = [&](double t) { return std::max(heard.rms(0, t, t + window), heard.rms(1, t, t + window)); };
        std::vector<double> quiet, standing, galloping;
        for (double t = 0.5; t + window <= 2.0; t += window) quiet.push_back(level(t));
        const int half = frames_per_second / 4;
        for (int f = half; f + half < static_cast<int>(path.size()); f += 6) {
            const vec3 a = path[static_cast<size_t>(f - half)], b = path[static_cast<size_t>(f + half)];
            const f32 moved = std::hypot(b.x - a.x, b.z - a.z);
            const double t = static_cast<double>(quiet_frames + f) / frames_per_second;
            if (moved < still_distance) standing.push_back(level(t));
            else if (moved > 50.0f) galloping.push_back(level(t));
        }
        ASSERT_GE(standing.size(), 5u) << "the horse never stood half a second at the rim";
        ASSERT_GE(galloping.size(), 10u);
        const double q = median(quiet), s = median(standing), g = median(galloping);
        std::printf("levels: standing before %.4f, standing at the rim %.4f (%zu), galloping %.4f (%zu)\n", q, s,
                    standing.size(), g, galloping.size());
        EXPECT_GE(db(g, q), 6.0) << "the gallop is heard";
        EXPECT_LE(db(s, q), 3.0) << "standing at the rim, " << db(s, q) << " dB over the standing horse before the ride";
        EXPECT_TRUE(driver.quit());
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

}  // namespace
