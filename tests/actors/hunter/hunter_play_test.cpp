// The hunter on foot in each hunt area of the data the build ships, played through the host's
// input alone (the testkit's move driver) and measured where a person measures it, with the
// console's "viewpos": from the area's player start W, S, A and D held 3 s each carry him at least
// 150 units forward, back, left and right; Shift runs faster than the walk, and crouched and prone
// he goes slower; and a run straight out from the start for 60 s in each of 8 directions ends on
// the area's drawn ground, inside its edges, with the hunter alive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "platform/host/host.h"
#include "testkit/hunt_driver.h"
#include "testkit/move_driver.h"

namespace {

constexpr f32 radians = 3.14159265f / 180.0f;

struct area_case_t {
    const char* name;   // the area's map, as "map" takes it
};

const area_case_t area_cases[] = {{"demo_hunt"}, {"wide_hunt"}, {"tr"}};

// The distance moved from a to b along the level direction of the yaw turned by more degrees.
f32 moved_along(const view_place_t& a, const view_place_t& b, f32 more)
{
    const f32 yaw = (a.angles.y + more) * radians;
    return (b.position.x - a.position.x) * -std::sin(yaw) + (b.position.z - a.position.z) * -std::cos(yaw);
}

f32 flat_moved(const view_place_t& a, const view_place_t& b)
{
    return std::hypot(b.position.x - a.position.x, b.position.z - a.position.z);
}

// The runs out to the area's edges, 45 degrees apart, two to a test: its CTest entry ends sooner.
struct edge_case_t {
    const char* name;   // the area's map
    int first;          // the first run's turn from the start's facing, in steps of 45 degrees
};

std::vector<edge_case_t> edge_cases(int first)
{
    std::vector<edge_case_t> cases;
    for (const area_case_t& a : area_cases) cases.push_back({a.name, first});
    return cases;
}

// A home of its own and a driver for one played test of an area.
template <typename P>
class area_play_t : public testing::TestWithParam<P> {
protected:
    void SetUp() override { home = play_home("tarnwold-walk"); }
    void TearDown() override
    {
        (void)driver.quit();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }

    std::string home;
    hunt_driver_t driver;
    move_driver_t mover{&driver};
};

class hunter_play_t : public area_play_t<area_case_t> {};

TEST_P(hunter_play_t, the_movement_keys_carry_the_hunter_each_way_and_posture_and_shift_set_the_pace)
{
    ASSERT_TRUE(mover.start_area(GetParam().name)) << mover.failure;
    struct key_case_t {
        const char* key;
        f32 more;   // degrees from the view's yaw the key moves towards
    };
    // Backwards first: on the range the bench stands a step ahead of the start.
    for (const key_case_t& k : {key_case_t{"S", 180.0f}, key_case_t{"W", 0.0f}, key_case_t{"A", 90.0f}, key_case_t{"D", -90.0f}}) {
        SCOPED_TRACE(k.key);
        view_place_t a, b;
        ASSERT_TRUE(mover.hold({k.key}, 3.0f, &a, &b)) << mover.failure;
        EXPECT_GE(moved_along(a, b, k.more), 150.0f) << "from " << a.position.x << " " << a.position.z << " to "
                                                     << b.position.x << " " << b.position.z;
        driver.run(20);
    }
    // The pace, 1.5 s each, forward and back by turns so that the hunter keeps near the start,
    // turned to his left (on the range the bench stands ahead and the bank close behind):
    // walking forward and back, running forward with Shift, crouched (F2) back, prone (F3) forward.
    view_place_t a, b;
    ASSERT_TRUE(mover.viewpos(&a));
    ASSERT_TRUE(mover.face(a.angles.y + 90.0f)) << mover.failure;
    const auto pace = [&](std::initializer_list<const char*> keys) {
        EXPECT_TRUE(mover.hold(keys, 1.5f, &a, &b)) << mover.failure;
        driver.run(20);
        return flat_moved(a, b);
    };
    const f32 walk = pace({"W"});
    const f32 walk_back = pace({"S"});
    const f32 run = pace({"W", "LSHIFT"});
    (void)pace({"S"});
    (void)pace({"S"});
    driver.tap("F2");
    driver.run(90);
    const f32 crouched = pace({"S"});
    driver.tap("F3");
    driver.run(120);
    const f32 prone = pace({"W"});
    EXPECT_GT(run, walk * 1.2f);
    EXPECT_LT(crouched, walk_back * 0.8f);
    EXPECT_LT(prone, walk * 0.8f);
    EXPECT_GT(crouched, 0.0f);
    EXPECT_GT(prone, 0.0f);
    const hunter_t* h = driver.hunter();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->posture, hunter_prone);
}

// From standing (F1), crouched (F2) or prone (F3), then W or S held for 6 s: the key carries the
// hunter on at the pace of the posture's walk, by its root motion alone (40 and 30 units a second
// crouched forward and back, 20 and 15 prone). Over the last 3 s of the hold, long after the
// first cycle of the behaviour (1.2 s crouched, 1.5 s prone) has ended, he still goes at least
// 70 % of that pace, whether the key comes as the body settles into the posture, as a player
// presses it, or once it has settled.
TEST(hunter_posture_walk_t, crouched_and_prone_walks_go_on_for_as_long_as_the_key_is_held)
{
    const std::string home = play_home("tarnwold-crouch");
    hunt_driver_t driver;
    move_driver_t mover{&driver};
    ASSERT_TRUE(mover.start_area("demo_hunt")) << mover.failure;
    struct walk_case_t {
        const char* posture_key;   // F2 crouch, F3 prone
        const char* key;           // W forward, S back
        int wait;                  // frames between the posture key and the walk's key
        f32 pace;                  // units a second of the posture's walk
    };
    const walk_case_t cases[] = {
        {"F2", "W", 10, 40.0f}, {"F2", "S", 10, 30.0f}, {"F3", "W", 10, 20.0f}, {"F3", "S", 10, 15.0f}, {"F2", "W", 120, 40.0f},
    };
    for (const walk_case_t& c : cases) {
        SCOPED_TRACE(std::string(c.posture_key) + " " + c.key + " after " + std::to_string(c.wait) + " frames");
        driver.tap("F1");
        driver.run(120);
        driver.tap(c.posture_key);
        driver.run(c.wait);
        view_place_t start, middle, end;
        ASSERT_TRUE(mover.viewpos(&start));
        driver.give(std::string("in_press ") + c.key);
        driver.run(180);
        ASSERT_TRUE(mover.viewpos(&middle));
        driver.run(180);
        ASSERT_TRUE(mover.viewpos(&end));
        driver.give(std::string("in_release ") + c.key);
        driver.run(30);
        const f32 late = flat_moved(middle, end);
        std::printf("%s %s after %d frames: %.0f units in the first 3 s, %.0f in the next 3 s\n", c.posture_key, c.key,
                    c.wait, flat_moved(start, middle), late);
        EXPECT_GE(late, c.pace * 3.0f * 0.7f) << "he stopped although the key was held";
        EXPECT_GT(moved_along(start, end, std::string(c.key) == "W" ? 0.0f : 180.0f), 0.0f) << "the way the key says";
        const hunter_t* h = driver.hunter();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->posture, std::string(c.posture_key) == "F2" ? hunter_crouch : hunter_prone);
    }
    (void)driver.quit();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

class hunter_edge_t : public area_play_t<edge_case_t> {};

// A run of 60 s straight ahead (W and Shift held) from the start, in two of the 8 directions 45
// degrees apart (the four instantiations below take all 8); the level starts again for each
// ("map"). The frames are of 1/10 s here, so that the minute of play takes fewer of them; the
// walk and the physics step keep to the time.
TEST_P(hunter_edge_t, a_minute_running_out_in_any_direction_ends_on_the_drawn_ground)
{
    for (int k = GetParam().first; k < GetParam().first + 2; ++k) {
        SCOPED_TRACE(k * 45);
        host_time_use_fixed(1.0f / 60.0f);
        ASSERT_TRUE(mover.start_area(GetParam().name)) << mover.failure;
        host_time_use_fixed(1.0f / 10.0f);
        view_place_t a, b;
        ASSERT_TRUE(mover.viewpos(&a));
        ASSERT_TRUE(mover.face(a.angles.y + 45.0f * static_cast<f32>(k))) << mover.failure;
        ASSERT_TRUE(mover.hold({"W", "LSHIFT"}, 10.0f, nullptr, &b)) << mover.failure;   // 60 s in frames of 1/10
        vec3 lo, hi;
        ASSERT_TRUE(mover.map_bounds(&lo, &hi));
        EXPECT_GT(b.position.x, lo.x);
        EXPECT_LT(b.position.x, hi.x);
        EXPECT_GT(b.position.z, lo.z);
        EXPECT_LT(b.position.z, hi.z);
        f32 ground = 0.0f;
        ASSERT_TRUE(mover.ground_under(b.position, &ground)) << "nothing under " << b.position.x << " " << b.position.y << " " << b.position.z;
        EXPECT_LT(b.position.y - ground, 200.0f);
        const hunter_t* h = driver.hunter();
        ASSERT_NE(h, nullptr);
        EXPECT_FALSE(h->is_dead());
    }
}

// One area to a CTest entry for the keys' test.
INSTANTIATE_TEST_SUITE_P(areas_demo, hunter_play_t, testing::Values(area_cases[0]),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(areas_wide, hunter_play_t, testing::Values(area_cases[1]),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(areas_range, hunter_play_t, testing::Values(area_cases[2]),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(areas_0_45, hunter_edge_t, testing::ValuesIn(edge_cases(0)),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(areas_90_135, hunter_edge_t, testing::ValuesIn(edge_cases(2)),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(areas_180_225, hunter_edge_t, testing::ValuesIn(edge_cases(4)),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(areas_270_315, hunter_edge_t, testing::ValuesIn(edge_cases(6)),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
