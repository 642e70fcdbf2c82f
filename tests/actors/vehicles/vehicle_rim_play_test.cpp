// The valleys' rims stop a quad bike driven into them, played through the host's input alone on
// the data the build ships: in the demo valley and the wide one the hunter walks up to his quad
// bike and mounts it, then rides it into each of the four rims in turn, W held towards a point on
// the valley's edge beyond the rim (steered back onto it with A and D) until the bike has stood
// still for a while, and backs off with S. At each rim the bike stands within reach of the edge,
// level, with its four wheels on the ground (none in the air), and its rider is alive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "actors/actors.h"
#include "testkit/hunt_driver.h"
#include "testkit/move_driver.h"

namespace {

constexpr f32 ride_seconds = 40.0f;     // W held into each rim at the most
constexpr f32 stalled_seconds = 1.5f;   // the ride ends once the bike has stood still this long
constexpr f32 settle_seconds = 0.5f;    // W let go, before the bike is looked at
constexpr f32 level_degrees = 12.0f;    // the most the bike's up axis leans from the vertical at the
                                        // wall: the valleys' floor slopes less than 6 degrees
constexpr f32 pitch_degrees = 8.0f;     // the most its nose rises or dips there
constexpr f32 walkable_normal_y = 0.7f; // the steepest ground a walker stands on: a wheel carried by
                                        // a steeper face is climbing the rim
constexpr f32 back_seconds = 3.0f;      // S held after it
constexpr f32 rim_reach = 450.0f;       // units from the edge a bike stopped by the rim stands within
                                        // (the rims are 240 units deep)
constexpr f32 edge_margin = 1200.0f;    // units the aimed point stays from the corners

struct rim_case_t {
    const char* name;
    const char* area;
};

// One valley to a CTest entry: each rides four rims.
const rim_case_t demo_rims[] = {{"demo_valley", "demo_hunt"}};
const rim_case_t wide_rims[] = {{"wide_valley", "wide_hunt"}};

class vehicle_rim_play_t : public testing::TestWithParam<rim_case_t> {};

TEST_P(vehicle_rim_play_t, the_quad_bike_driven_into_each_rim_is_stopped_and_its_rider_lives)
{
    const rim_case_t& c = GetParam();
    const std::string home = play_home(std::string("tarnwold-rim-") + c.name);
    {
        hunt_driver_t driver;
        move_driver_t mover(&driver);
        ASSERT_TRUE(mover.start_area(c.area)) << mover.failure;
        ASSERT_TRUE(mover.mount("actors.atv")) << mover.failure;
        vec3 lo, hi;
        ASSERT_TRUE(mover.map_bounds(&lo, &hi));
        // East, north, west and south: a point on the edge level with the bike.
        struct side_t {
            const char* name;
            int axis;    // 0: x, 2: z
            bool high;   // the edge at the bounds' maximum
        };
        const side_t sides[] = {{"east", 0, true}, {"north", 2, false}, {"west", 0, false}, {"south", 2, true}};
        for (const side_t& side : sides) {
            SCOPED_TRACE(side.name);
            vehicle_t* bike = mover.vehicle("actors.atv");
            ASSERT_NE(bike, nullptr);
            vec3 at;
            bike->get_position(&at);
            vec3 point = at;
            const auto clamp_in = [](f32 v, f32 a, f32 b) { return std::fmin(std::fmax(v, a + edge_margin), b - edge_margin); };
            point.x = clamp_in(point.x, lo.x, hi.x);
            point.z = clamp_in(point.z, lo.z, hi.z);
            if (side.axis == 0) point.x = side.high ? hi.x : lo.x;
            else point.z = side.high ? hi.z : lo.z;
            f32 nearest = 0.0f;
            ASSERT_TRUE(mover.ride_towards("actors.atv", point, ride_seconds, &nearest, stalled_seconds)) << mover.failure;
            EXPECT_LT(nearest, rim_reach) << "the bike did not come up to the rim";
            driver.run(static_cast<int>(settle_seconds * 60.0f));
            // Where it stopped: level, and each wheel's ray on the ground within the suspension's
            // reach (a nose lifted onto a slope has its front wheels in the air).
            const auto* atv = dynamic_cast<const atv_t*>(bike);
            ASSERT_NE(atv, nullptr);
            ASSERT_NE(atv->body, nullptr);
            const f32 up_y = atv->body->live()->rotation.m[1][1];
            const f32 lean = std::acos(std::fmin(std::fmax(up_y, -1.0f), 1.0f)) * 57.29578f;
            EXPECT_LT(lean, level_degrees) << "the bike leans at the rim";
            const f32 pitch = std::asin(std::fmin(std::fmax(-atv->body->live()->rotation.m[2][1], -1.0f), 1.0f)) * 57.29578f;
            EXPECT_LT(std::fabs(pitch), pitch_degrees) << "the bike's nose is lifted at the rim";
            EXPECT_EQ(atv->touching, 4u) << "wheels on the ground";
            // Each wheel the suspension carries stands on the flat: a wheel's ray may meet the
            // wall's own face at its foot (too steep to carry it), but none rests on a slope of the
            // rim it could climb.
            for (i32 k = 0; k < atv_wheel_count; ++k)
                if (atv->wheels[k].distance < atv->susp_length) {
                    EXPECT_GE(atv->wheels[k].ground_normal.y, walkable_normal_y) << "wheel " << k << " climbs the rim";
                }
            std::printf("%s %s rim: %.0f units from the edge, leaning %.1f degrees, pitched %.1f, %u wheels down (rays %.1f %.1f %.1f "
                        "%.1f of %.1f)\n", c.name, side.name, static_cast<double>(nearest), static_cast<double>(lean),
                        static_cast<double>(pitch), atv->touching,
                        static_cast<double>(atv->wheels[0].distance), static_cast<double>(atv->wheels[1].distance),
                        static_cast<double>(atv->wheels[2].distance), static_cast<double>(atv->wheels[3].distance),
                        static_cast<double>(atv->susp_length));
            const hunter_t* h = driver.hunter();
            ASSERT_NE(h, nullptr);
            ASSERT_FALSE(h->is_dead()) << "the rider died in the " << side.name << " rim";
            ASSERT_NE(h->vehicle, nullptr);
            ASSERT_TRUE(mover.hold({"S"}, back_seconds, nullptr, nullptr)) << mover.failure;
        }
        EXPECT_TRUE(driver.quit());
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

INSTANTIATE_TEST_SUITE_P(valleys_demo, vehicle_rim_play_t, testing::ValuesIn(demo_rims),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(valleys_wide, vehicle_rim_play_t, testing::ValuesIn(wide_rims),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
