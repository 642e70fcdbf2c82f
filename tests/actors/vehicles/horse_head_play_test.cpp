// The hunter on foot against the horse the hunt sets down beside him, through the host's input
// alone on the data the build ships: in the demo valley the horse stands 5 m from his start
// facing him, on ground that falls from its head to its tail. Each row boots the game afresh
// (the horse's spot and heading are drawn at the start, so each row meets the same one), walks
// to a stand of its own beside the horse's way, looks at a point by its head and walks on with W
// held, as a player walks into a horse he sees:
// - glancing off the end of the head, down the slope, he slides along it and gets past its end;
// - walking square at the head's side, he is stopped beside the head as it is drawn, as well
//   after a ride that turned the horse (from the side he got off at);
// and in neither does he walk into the head as it is drawn.
//
// Seen from above, the horse's frame (a = units ahead of its middle along its heading, l = units
// to its left); the neck and head reach 105 ahead, 30 wide; the body is 35 square:
//
//     a: 305 ........ 105 [== head ==][body]  -17.5 ......
//                 \                                          stands at l = +-103, aims at
//                   \_ the glancing walk meets the head's end     l = +-30 by the head's end
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "actors/actors.h"
#include "testkit/hunt_driver.h"
#include "testkit/move_driver.h"

namespace {

constexpr f32 radians = 3.14159265f / 180.0f;
constexpr int stand_frames = 1800;       // frames the walk to the stand gets
constexpr int walk_frames = 600;         // frames of W held from the stand: 10 s
constexpr f32 head_half_width = 15.0f;   // units either side of the horse's line
constexpr f32 hunter_half_width = 22.5f;
constexpr f32 head_length = 105.0f;     // units the head's end lies ahead of the middle
constexpr f32 past_end = 60.0f;          // his middle this far ahead, beside the head, is past its end
constexpr f32 least_fall = 10.0f;        // units the ground falls from the stand to the horse's middle

struct head_walk_t {
    const char* name;
    f32 stand_ahead, stand_left;   // the stand, in the horse's frame
    f32 aim_ahead, aim_left;       // the point he looks at and walks towards
    bool downhill;                 // the walk's premise: the ground falls from the stand to the horse
    bool gets_past;                // he gets past the head's end
    bool ridden;                   // the horse is ridden, turned and left first
};

// The walk meets the corner of the head's end 20 degrees off the horse's line, his side
// overlapping the head by 7.5 units, from its left or its right.
const head_walk_t glancing_walks[] = {
    {"glancing_off_the_left_of_its_head", 305.0f, 103.0f, 105.0f, 30.0f, true, true, false},
    {"glancing_off_the_right_of_its_head", 305.0f, -103.0f, 105.0f, -30.0f, true, true, false},
};
// Square at the middle of the head's left side.
const head_walk_t square_walks[] = {
    {"square_at_the_side_of_its_head", 60.0f, 150.0f, 60.0f, -150.0f, false, false, false},
};
const head_walk_t ridden_walks[] = {
    {"square_at_its_head_after_a_ride", 60.0f, 150.0f, 60.0f, -150.0f, false, false, true},
};

class horse_head_play_t : public testing::TestWithParam<head_walk_t> {};

TEST_P(horse_head_play_t, walking_into_its_head)
{
    const head_walk_t& c = GetParam();
    const std::string home = play_home(std::string("tarnwold-horse-head-") + c.name);
    {
        hunt_driver_t driver;
        move_driver_t mover(&driver);
        ASSERT_TRUE(mover.start_area("demo_hunt")) << mover.failure;
        if (c.ridden) {
            ride_report_t ride;
            ASSERT_TRUE(mover.ride("actors.horse", &ride)) << mover.failure;
        }
        vehicle_t* horse = mover.vehicle("actors.horse");
        hunter_t* h = driver.hunter();
        ASSERT_NE(horse, nullptr);
        ASSERT_NE(h, nullptr);
        vec3 middle, angles;
        horse->get_position(&middle);
        horse->get_orientation(&angles);
        const vec3 ahead(-std::sin(angles.y * radians), 0.0f, -std::cos(angles.y * radians));
        const vec3 left(-std::cos(angles.y * radians), 0.0f, std::sin(angles.y * radians));
        const auto at = [&](f32 a, f32 l) { return middle + ahead * a + left * l; };
        // After a ride the walk starts on the side he got off at.
        const f32 side = c.ridden && (h->position - middle).dot(left) < 0.0f ? -1.0f : 1.0f;
        const vec3 stand = at(c.stand_ahead, side * c.stand_left), aim = at(c.aim_ahead, side * c.aim_left);
        if (c.downhill) {
            f32 high = 0.0f, low = 0.0f;
            ASSERT_TRUE(mover.ground_under(stand + vec3(0.0f, 1000.0f, 0.0f), &high));
            ASSERT_TRUE(mover.ground_under(middle + vec3(0.0f, 1000.0f, 0.0f), &low));
            ASSERT_GE(high - low, least_fall) << "the ground does not fall towards the horse";
        }

        ASSERT_TRUE(driver.walk_to(stand, 10.0f, stand_frames)) << driver.failure;
        driver.run(30);
        ASSERT_TRUE(driver.look_at(vec3(aim.x, h->last_camera.position.y, aim.z), 1.0f, 240)) << driver.failure;
        driver.give("in_press W");
        f32 nearest_line = 1e9f;   // the least distance of his middle from the horse's line beside the head
        int past_at = -1;          // the frame he got past the head's end
        for (int i = 0; i < walk_frames && !(c.gets_past && past_at >= 0); ++i) {
            driver.run(1);
            const vec3 d = h->position - middle;
            const f32 a = d.dot(ahead), l = std::fabs(d.dot(left));
            if (a > 0.0f && a < head_length) nearest_line = std::min(nearest_line, l);
            if (past_at < 0 && a < past_end && l > head_half_width) past_at = i;
        }
        driver.give("in_release W");
        driver.run(1);
        if (c.gets_past) { EXPECT_GE(past_at, 0) << "stuck at " << h->position.x << " " << h->position.z; }
        // His box is not turned with his heading nor with the horse's: a few units either way.
        EXPECT_GE(nearest_line, head_half_width + hunter_half_width - 5.0f);
        EXPECT_TRUE(driver.quit());
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

INSTANTIATE_TEST_SUITE_P(glancing, horse_head_play_t, testing::ValuesIn(glancing_walks),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(square, horse_head_play_t, testing::ValuesIn(square_walks),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(ridden, horse_head_play_t, testing::ValuesIn(ridden_walks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
