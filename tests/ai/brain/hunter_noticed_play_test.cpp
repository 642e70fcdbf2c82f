// The deer notice the hunter by each of their senses, played through the host's input alone on
// the data the build ships. Each row is a mission of the demo valley written into the player's
// home and started with the console's "start": one doe facing north, a steady wind, and the
// hunter's start where the row stands him. Then he stands, walks a tight circle on his spot (W
// held, the mouse turning him), runs one (Shift too) or walks straight at her. She has noticed
// him when she takes flight: her command becomes "flee from hunter".
//
// What each row expects, from the deer's data and the hunter's (sense = the strongest of sight,
// smell and hearing plus half the other two; her hunter level rises towards 0.7 x 1.2 x sense
// while she grazes, and she flees once it beats her feeding by 0.1, some 0.6, at the end of one
// of her manners, two to three seconds):
//   sight: full in front of her up to 90 m;
//   smell: full within 7.5 m in any wind, nothing beyond 12.6 m against it; down the wind along
//     the scent line (the wind turned by its spread, 15.4 degrees in the valley's 6 mph), a band
//     5 m either side of it, fading over 300 m along it;
//   hearing: his noise (0.3 standing, 0.5 walking, 0.9 running) fading over 250 m.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "actors/actors.h"
#include "ai/ai.h"
#include "platform/host/host.h"
#include "testkit/hunt_driver.h"
#include "testkit/mission_writer.h"
#include "testkit/move_driver.h"

namespace {

constexpr f32 units_per_metre = 50.0f;
constexpr f32 degrees = 3.14159265f / 180.0f;
// Where the doe grazes, facing north (-z): the demo valley's west half, south of the feeding
// ground she makes for, with room for every row round her.
constexpr f32 doe_x = 1500.0f;
constexpr f32 doe_z = 2500.0f;
// The scent line's turn off the wind in the valley's 6 mph: 45 / (1 + 6 x 22.352 x 0.0144).
constexpr f32 scent_turn = 15.35f;

enum class motion_t { stand, circle_walk, circle_run, walk_at_her };
enum class wind_t {
    across,     // across the line between them: no scent carried
    to_her,     // turned by the spread, it carries his scent straight to her
    from_her,   // the same wind reversed: it carries hers to him
};

struct notice_row_t {
    const char* name;
    f32 metres;        // how far from her he starts
    f32 bearing;       // degrees round from her facing to him (0 ahead, 180 behind)
    motion_t motion;
    wind_t wind;
    const char* sense; // the sense that notices him, "none" for none
    f32 seconds;       // she takes flight within this, or (for "none") grazes on this long
    f32 nearest;       // walking at her: she takes flight before he is this near (metres)
};

// The rows. She faces north as she enters the world and walks a few steps towards her feeding
// ground before she first takes stock, some 2.5 s in. He stands while the hunt's loading spin
// turns, some 6 s, and then does what his row says with the keys held from the start: so she
// sees him at 60 m and smells him on her scent line standing, before his walk; the walks with
// the wind from her are watched 8 s beyond the spin, the run behind her is heard once it starts. The scent rows stand him behind her, out of
// her view, on her scent line (the wind turned 15.35 degrees off the line between them), then
// with the wind reversed, where her nose reaches him only close by (half at 10 m) and a walk's
// noise is too little to add up to a flight. The line is narrow (5 m either side) and the wind's
// heading wanders up to 2.5 degrees a second in the valley's light wind, so at 40 m it holds her
// only for her first seconds: each row draws the same random numbers (a wind that wanders off
// the other way first would take it off her before her first stock).
const notice_row_t notice_rows[] = {
    {"standing_in_view_20m", 20.0f, 30.0f, motion_t::stand, wind_t::across, "sight", 6.0f, 0.0f},
    {"standing_out_of_view_20m", 20.0f, 180.0f, motion_t::stand, wind_t::across, "none", 8.0f, 0.0f},
    {"walking_at_her_in_view_from_60m", 60.0f, -50.0f, motion_t::walk_at_her, wind_t::across, "sight", 6.0f, 45.0f},
    {"standing_scent_to_her_10m", 10.0f, 180.0f, motion_t::stand, wind_t::to_her, "smell", 6.0f, 0.0f},
    {"standing_scent_to_her_20m", 20.0f, 180.0f, motion_t::stand, wind_t::to_her, "smell", 6.0f, 0.0f},
    {"standing_scent_to_her_40m", 40.0f, 180.0f, motion_t::stand, wind_t::to_her, "smell", 6.0f, 0.0f},
    {"walking_scent_to_her_10m", 10.0f, 180.0f, motion_t::circle_walk, wind_t::to_her, "smell", 6.0f, 0.0f},
    {"walking_scent_to_her_20m", 20.0f, 180.0f, motion_t::circle_walk, wind_t::to_her, "smell", 6.0f, 0.0f},
    {"walking_scent_to_her_40m", 40.0f, 180.0f, motion_t::circle_walk, wind_t::to_her, "smell", 6.0f, 0.0f},
    {"standing_scent_from_her_10m", 10.0f, 180.0f, motion_t::stand, wind_t::from_her, "none", 8.0f, 0.0f},
    {"standing_scent_from_her_20m", 20.0f, 180.0f, motion_t::stand, wind_t::from_her, "none", 8.0f, 0.0f},
    {"standing_scent_from_her_40m", 40.0f, 180.0f, motion_t::stand, wind_t::from_her, "none", 8.0f, 0.0f},
    {"walking_scent_from_her_10m", 10.0f, 180.0f, motion_t::circle_walk, wind_t::from_her, "none", 14.0f, 0.0f},
    {"walking_scent_from_her_20m", 20.0f, 180.0f, motion_t::circle_walk, wind_t::from_her, "none", 14.0f, 0.0f},
    {"walking_scent_from_her_40m", 40.0f, 180.0f, motion_t::circle_walk, wind_t::from_her, "none", 14.0f, 0.0f},
    {"running_behind_her_40m", 40.0f, 180.0f, motion_t::circle_run, wind_t::across, "hearing", 10.0f, 0.0f},
};

f32 flat_distance(const vec3& a, const vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

// A direction over the ground turned by degrees about the vertical.
vec3 turned(const vec3& v, f32 by)
{
    const f32 c = std::cos(by * degrees), s = std::sin(by * degrees);
    return vec3(v.x * c + v.z * s, 0.0f, -v.x * s + v.z * c);
}

class hunter_noticed_t : public testing::TestWithParam<notice_row_t> {
protected:
    // One game for every row: the valley is started once for its ground, each row's mission after.
    static void SetUpTestSuite()
    {
        home = new std::string(play_home("tarnwold-notice"));
        driver = new hunt_driver_t;
        mover = new move_driver_t(driver);
        started = mover->start_area("demo_hunt");
    }
    static void TearDownTestSuite()
    {
        (void)driver->quit();
        delete mover;
        delete driver;
        std::error_code ec;
        std::filesystem::remove_all(*home, ec);
        delete home;
    }

    // The row's mission, written into the player's home folder (the "/" the game writes to), with
    // the hunter facing the doe.
    static bool write_mission(const char* name, const vec3& hunter_at, const vec3& doe_at, const vec3& wind)
    {
        mission_writer_t m;
        m.section("general")
            .set_text("area", "demo_hunt")
            .set_text("name", "Notice")
            .set_number("time", 12)
            .set_point("wind_dir", wind.x, wind.y, wind.z);
        m.section("goals").set_text("slot0", "deer");
        const vec3 facing = doe_at - hunter_at;
        m.section("start_positions")
            .object("start")
            .set_point("position", hunter_at.x, hunter_at.y, hunter_at.z)
            .set_point("orientation", facing.x, 0.0, facing.z);
        m.section("animals")
            .object("doe")
            .set_text("species", "deer")
            .set_text("type", "doe")
            .set_point("position", doe_at.x, doe_at.y, doe_at.z)
            .set_point("orientation", 0, 0, -1)
            .set_point("scale", 1, 1, 1)
            .set_number("score", 60)
            .set_number("weight", 55);
        const std::filesystem::path folder = std::filesystem::path(*home) / "Tarnwold 3" / "missions";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::ofstream out(folder / (std::string(name) + ".def"));
        out << m.text();
        return static_cast<bool>(out);
    }

    static std::string* home;
    static hunt_driver_t* driver;
    static move_driver_t* mover;
    static bool started;
};

std::string* hunter_noticed_t::home = nullptr;
hunt_driver_t* hunter_noticed_t::driver = nullptr;
move_driver_t* hunter_noticed_t::mover = nullptr;
bool hunter_noticed_t::started = false;

TEST_P(hunter_noticed_t, the_sense_of_the_row_notices_him_in_time)
{
    const notice_row_t& r = GetParam();
    ASSERT_TRUE(started) << mover->failure;
    const vec3 facing(0.0f, 0.0f, -1.0f);
    vec3 doe_at(doe_x, 2000.0f, doe_z);
    const vec3 to_him = turned(facing, r.bearing);
    vec3 hunter_at = doe_at + to_him * (r.metres * units_per_metre);
    // The wind: across the line between them, or turned off it by the scent line's angle so that
    // it carries from him to her, or that reversed.
    const vec3 to_her = -to_him;
    vec3 wind = turned(to_her, 90.0f);
    if (r.wind == wind_t::to_her) wind = turned(to_her, scent_turn);
    if (r.wind == wind_t::from_her) wind = -turned(to_her, scent_turn);
    f32 doe_ground = 0.0f, hunter_ground = 0.0f;
    ASSERT_TRUE(mover->ground_under(doe_at, &doe_ground));
    ASSERT_TRUE(mover->ground_under(hunter_at, &hunter_ground));
    doe_at.y = doe_ground + 10.0f;
    hunter_at.y = hunter_ground + 60.0f;
    ASSERT_TRUE(write_mission(r.name, hunter_at, doe_at, wind));

    // Each row draws the same random numbers whichever rows ran before it.
    host_time_seed(1);
    driver->give(std::string("start /missions/") + r.name + ".def");
    driver->run(2);
    // The doe is watched from the first frame she is in the world and the hunter takes the input.
    ASSERT_TRUE(driver->run_until([] { return driver->hunter() && driver->animal("doe") && driver->hunter()->posture == hunter_stand; }, 1200))
        << "the mission did not start";
    ai_simple_t* doe = driver->animal("doe");
    ASSERT_NE(doe, nullptr);
    const vec3 grazes = doe->position;
    const vec3 stands = driver->hunter()->position;
    ASSERT_LT(std::fabs(flat_distance(stands, grazes) - r.metres * units_per_metre), 60.0f)
        << "the hunter stands " << flat_distance(stands, grazes) << " units from the doe";

    // He does what the row says, frame by frame, while she is watched.
    if (r.motion == motion_t::circle_walk || r.motion == motion_t::circle_run || r.motion == motion_t::walk_at_her)
        driver->give("in_press W");
    if (r.motion == motion_t::circle_run) driver->give("in_press LSHIFT");
    const long start = driver->frame();
    const int frames = static_cast<int>(r.seconds * 60.0f);
    long fled_at = -1;
    f32 fled_from = 0.0f;
    f32 wandered = 0.0f;
    for (int i = 0; i < frames && fled_at < 0; ++i) {
        if (r.motion == motion_t::circle_walk || r.motion == motion_t::circle_run) driver->turn(4.0f, 0.0f);
        if (r.motion == motion_t::walk_at_her) driver->steer_for(doe->position);
        driver->run(1);
        wandered = std::max(wandered, flat_distance(stands, driver->hunter()->position));
        if (fled_at < 0 && doe->command.code == ai_cmd_flee_from_hunter) {
            fled_at = driver->frame();
            fled_from = flat_distance(driver->hunter()->position, doe->position);
        }
    }
    driver->give("in_release W");
    driver->give("in_release LSHIFT");
    driver->run(2);
    const bool noticed = fled_at >= 0;
    const f32 after = noticed ? static_cast<f32>(fled_at - start) / 60.0f : r.seconds;
    RecordProperty("noticed_after_frames", static_cast<int>(noticed ? fled_at - start : -1));
    std::printf("[row] %s: %s after %.1f s, %.0f units off; he kept within %.0f units of his spot\n", r.name,
                noticed ? "took flight" : "grazed on", static_cast<double>(after), static_cast<double>(fled_from),
                static_cast<double>(wandered));
    const bool expected = std::string(r.sense) != "none";
    EXPECT_EQ(noticed, expected) << r.sense << ": after " << after << " s";
    if (noticed && r.nearest > 0.0f) EXPECT_GT(fled_from, r.nearest * units_per_metre) << "she took flight too late";
}

INSTANTIATE_TEST_SUITE_P(shipped, hunter_noticed_t, testing::ValuesIn(notice_rows),
                         [](const testing::TestParamInfo<notice_row_t>& info) { return std::string(info.param.name); });

}  // namespace
