// The deer notice the hunter, played through the host's input alone on the data the build ships:
// a mission of the demo valley with one doe and a steady wind, started with the console's "start",
// puts the hunter where each case stands him, and the doe is watched as a person watches her. A
// hunter standing 3 m from her, upwind, is smelt and she flees within seconds; one standing 100 m
// 95 m off, downwind and beyond her sight, leaves her to graze on.
#include <gtest/gtest.h>

#include <cmath>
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
// Where the doe stands: the demo valley's east side, with room down the wind for the far case.
constexpr f32 doe_x = 3900.0f;
constexpr f32 doe_z = 1300.0f;
// The wind blows from the north-east corner of the valley towards the south-west one.
const vec3 wind(-0.7071f, 0.0f, 0.7071f);

struct notice_case_t {
    const char* name;
    f32 metres;      // how far from the doe the hunter stands
    f32 upwind;      // +1: on the side the wind comes from, -1: the side it goes to
    bool flees;      // whether she flees within notice_seconds
};

// A deer's hunter level rises by its "fact_hunter" (0.8 a second for the deer) towards what it
// senses, and its brain takes stock each time the body ends a manner (a few seconds of grazing):
// a hunter she smells at 3 m is known within a manner and a second or two of rising level.
constexpr f32 notice_seconds = 10.0f;

const notice_case_t notice_cases[] = {
    {"standing_3m_upwind", 3.0f, 1.0f, true},
    {"standing_95m_downwind", 95.0f, -1.0f, false},
};

f32 flat_distance(const vec3& a, const vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

class hunter_noticed_t : public testing::TestWithParam<notice_case_t> {
protected:
    void SetUp() override { home = play_home("tarnwold-notice"); }
    void TearDown() override
    {
        (void)driver.quit();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }

    // The mission, written into the player's home folder (the "/" the game writes to), with the
    // hunter standing at the place and facing the doe, the ground heights read in the valley.
    bool write_mission(const vec3& hunter_at, const vec3& doe_at)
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
            .set_point("scale", 1, 1, 1)
            .set_number("score", 60)
            .set_number("weight", 55);
        const std::filesystem::path folder = std::filesystem::path(home) / "Tarnwold 3" / "missions";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::ofstream out(folder / "notice.def");
        out << m.text();
        return static_cast<bool>(out);
    }

    std::string home;
    hunt_driver_t driver;
    move_driver_t mover{&driver};
};

TEST_P(hunter_noticed_t, a_hunter_the_doe_senses_puts_her_to_flight)
{
    const notice_case_t& c = GetParam();
    // The valley first, for the heights of the ground where the two will stand.
    ASSERT_TRUE(mover.start_area("demo_hunt")) << mover.failure;
    vec3 doe_at(doe_x, 2000.0f, doe_z);
    const vec3 towards_wind = -wind * (1.0f / wind.length());
    vec3 hunter_at = doe_at + towards_wind * (c.upwind * c.metres * units_per_metre);
    f32 doe_ground = 0.0f, hunter_ground = 0.0f;
    ASSERT_TRUE(mover.ground_under(doe_at, &doe_ground));
    ASSERT_TRUE(mover.ground_under(hunter_at, &hunter_ground));
    doe_at.y = doe_ground + 10.0f;
    hunter_at.y = hunter_ground + 60.0f;
    ASSERT_TRUE(write_mission(hunter_at, doe_at));

    driver.give("start /missions/notice.def");
    driver.run(2);
    // The doe is watched from the first frame she is in the world: the world runs from then on,
    // while the hunt loads and the hunter's loading spin turns, and the hunter stands where he
    // started.
    ASSERT_TRUE(driver.run_until([this] { return driver.hunter() && driver.animal("doe"); }, 1200)) << "the mission did not start";
    ai_simple_t* doe = driver.animal("doe");
    ASSERT_NE(doe, nullptr);
    const vec3 grazes = doe->position;
    driver.run(1);
    const vec3 stands = driver.hunter()->position;
    ASSERT_LT(std::fabs(flat_distance(stands, grazes) - c.metres * units_per_metre), 60.0f)
        << "the hunter stands " << flat_distance(stands, grazes) << " units from the doe, at " << stands.x << " "
        << stands.z << " (asked " << hunter_at.x << " " << hunter_at.z << "), the doe at " << grazes.x << " " << grazes.z
        << ", her command " << doe->command.code << " at frame " << driver.frame();

    // Nothing is pressed: the hunter stands where he started.
    long fled_at = -1;
    const long started = driver.frame();
    const bool fled = driver.run_until(
        [&] {
            if (doe->command.code != ai_cmd_flee_from_hunter) return false;
            fled_at = driver.frame();
            return true;
        },
        static_cast<int>(notice_seconds * 60.0f));
    EXPECT_EQ(fled, c.flees) << "after " << (driver.frame() - started) / 60.0f << " s the doe's command is "
                             << doe->command.code << ", her hunter level " << dynamic_cast<ai_animal_t*>(doe)->brain.levels[ai_level_hunter];
    if (fled) {
        // And she runs: 5 s later she is well away from him.
        const f32 was = flat_distance(stands, doe->position);
        driver.run(300);
        EXPECT_GT(flat_distance(stands, doe->position), was + 500.0f) << "noticed after " << (fled_at - started) / 60.0f << " s";
        RecordProperty("noticed_after_frames", static_cast<int>(fled_at - started));
    }
    EXPECT_LT(flat_distance(stands, driver.hunter()->position), 20.0f) << "the hunter moved";
}

INSTANTIATE_TEST_SUITE_P(shipped, hunter_noticed_t, testing::ValuesIn(notice_cases),
                         [](const testing::TestParamInfo<notice_case_t>& info) { return std::string(info.param.name); });

}  // namespace
