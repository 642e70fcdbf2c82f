// The quad bike and the horse of the hunter's gear on the data the build ships, ridden through the
// host's input alone by the testkit's move driver in the demo valley and the wide one: in the
// demo valley the quad bike offered from behind and standing firm when walked into; the walk up
// to the vehicle, Enter, 5 s forward (the horse galloping) over at least 500 units along its
// heading (a vehicle that backs or slides that far gains nothing) with the camera ("viewpos")
// going along and looking the way ridden, a turn left and one right (the heading turns each
// way), the brake (S), and Enter once it stands, which puts the hunter on his feet.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testkit/hunt_driver.h"
#include "testkit/move_driver.h"

namespace {

struct ride_case_t {
    const char* name;
    const char* class_name;
    const char* area;
    bool from_behind;   // first walked up to from behind and into
};

// One valley to a CTest entry.
const ride_case_t demo_rides[] = {
    {"quad_demo_valley", "actors.atv", "demo_hunt", true},
    {"horse_demo_valley", "actors.horse", "demo_hunt", false},
};
const ride_case_t wide_rides[] = {
    {"quad_wide_valley", "actors.atv", "wide_hunt", false},
    {"horse_wide_valley", "actors.horse", "wide_hunt", false},
};

class vehicle_play_t : public testing::TestWithParam<ride_case_t> {};

TEST_P(vehicle_play_t, is_mounted_ridden_steered_braked_and_left)
{
    const ride_case_t& c = GetParam();
    const std::string home = play_home(std::string("tarnwold-ride-") + c.name);
    {
        hunt_driver_t driver;
        move_driver_t mover(&driver);
        ASSERT_TRUE(mover.start_area(c.area)) << mover.failure;
        if (c.from_behind) {
            // Up to the parked quad bike from behind: offered there, and not pushed by a walk into it.
            f32 pushed = -1.0f;
            bool offered = false;
            ASSERT_TRUE(mover.walk_into(c.class_name, &pushed, &offered)) << mover.failure;
            EXPECT_TRUE(offered);
            EXPECT_LT(pushed, 5.0f);
        }
        ride_report_t r;
        EXPECT_TRUE(mover.ride(c.class_name, &r)) << mover.failure;
        EXPECT_GE(r.ridden, 500.0f);
        EXPECT_GE(r.camera_moved, 500.0f);
        EXPECT_LE(r.ahead_error, 30.0f);
        EXPECT_GT(r.left_turn, 10.0f);
        EXPECT_LT(r.right_turn, -10.0f);
        EXPECT_LT(r.speed_after_brake, r.speed_before_brake * 0.5f);
        EXPECT_TRUE(r.off);
        EXPECT_TRUE(driver.quit());
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

INSTANTIATE_TEST_SUITE_P(vehicles_demo, vehicle_play_t, testing::ValuesIn(demo_rides),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(vehicles_wide, vehicle_play_t, testing::ValuesIn(wide_rides),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
