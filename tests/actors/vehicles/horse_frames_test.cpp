// The horse as a player meets it at the free hunt's start, drawn by the GL device (offscreen,
// llvmpipe, 640 x 480): the demo valley started with all of the hunter's gear ("map demo_hunt",
// the free hunt's area and its first start, the horse set down beside him), then, the world held
// still, the horse stood 320 units ahead of the hunter, turned three-quarter to him with its
// head to the left, and the frame read with and without it (no shadow decals), so that what
// changes is the horse. Its silhouette shows a horse, not boxes: the head and neck rise well
// above the back, the line of the neck falling to the withers without a step, and light shows
// between its legs. TW_FRAME_DUMP=<folder> keeps the frames as PNGs for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "module/module.h"
#include "tests/support/gl_level.h"
#include "world/world.h"

namespace {

constexpr int frame_width = 640;
constexpr int frame_height = 480;
constexpr f32 radians = 0.017453293f;   // per degree

class horse_frames_t : public gl_level_test_t {};

TEST_F(horse_frames_t, seen_three_quarter_its_head_and_neck_rise_above_its_back_and_light_shows_between_its_legs)
{
    exec("set g_shadows 0");
    game_world_proc* w = open_gl_level("640x480x32x0", "map demo_hunt");
    if (skipped_no_egl) GTEST_SKIP() << "no EGL surfaceless platform here";
    ASSERT_NE(w, nullptr);
    const auto hunter = [this]() -> hunter_t* {
        game_world_proc* now = world();
        c_item_t* item = now && now->bridge ? now->bridge->get(slot_avatar) : nullptr;
        return item && item->data ? hunter_of(static_cast<entity_base_t*>(item->data)) : nullptr;
    };
    for (int i = 0; i < 900 && !(hunter() && hunter()->spin_angle == hunter_spin_done); ++i) run_frames(1);
    hunter_t* h = hunter();
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->spin_angle, hunter_spin_done);
    exec("g_set_time 12");
    run_frames(40);   // the fade in from black
    horse_t* horse = nullptr;
    const entity_base_t* e = h;
    while (e && e->proc_prev) e = e->proc_prev;
    for (; e && !horse; e = e->proc_next) horse = dynamic_cast<horse_t*>(const_cast<entity_base_t*>(e));
    ASSERT_NE(horse, nullptr) << "the free hunt's horse";
    ASSERT_TRUE(horse->active);
    EXPECT_NEAR(horse->bone_turn.y, 0.0f, 1.0f) << "standing, the body bone's x axis points ahead";

    // Held still, the horse stands ahead on the ground, facing left of the view and a little
    // towards the hunter; he looks at it, a little down.
    world()->freeze(true);
    const f32 yaw = h->angles.y;
    const vec3 ahead(-std::sin(yaw * radians), 0.0f, -std::cos(yaw * radians));
    vec3 at = h->position + ahead * 320.0f;
    const vec3 above(at.x, at.y + 1000.0f, at.z), below(at.x, at.y - 1000.0f, at.z);
    const cd_filter_t ground{&cd_filter_by_mode, 8};
    const cd_hit_t* floor = phys_trace(world()->physics(), &above, &below, &ground, nullptr, 0, 0);
    ASSERT_NE(floor, nullptr);
    at.y = floor->point.y;
    horse->ground_position = at;
    horse->ground_orientation = vec3(0.0f, yaw + 125.0f, 0.0f);
    h->angles = vec3(-4.0f, yaw, 0.0f);
    world()->freeze(false);
    run_frames(1);
    world()->freeze(true);
    horse->ground_position = at;
    horse->ground_orientation = vec3(0.0f, yaw + 125.0f, 0.0f);

    const std::vector<u8> with = sized_gl_frame("horse", frame_width, frame_height);
    horse->active = 0;
    const std::vector<u8> without = sized_gl_frame("no_horse", frame_width, frame_height);
    horse->active = 1;
    world()->freeze(false);

    // The horse's pixels, and the top of each column of them.
    std::vector<bool> mask(static_cast<size_t>(frame_width) * frame_height, false);
    int left = frame_width, right = -1, top = frame_height, bottom = -1;
    for (int y = 0; y < frame_height; ++y)
        for (int x = 0; x < frame_width; ++x) {
            const size_t i = static_cast<size_t>(y) * frame_width + x;
            const int d = std::abs(with[3 * i] - without[3 * i]) + std::abs(with[3 * i + 1] - without[3 * i + 1]) +
                          std::abs(with[3 * i + 2] - without[3 * i + 2]);
            if (d <= 12) continue;
            mask[i] = true;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_GT(right - left, 60) << "the horse in the picture";
    const int height = bottom - top, width = right - left;
    std::vector<int> column_top(static_cast<size_t>(frame_width), frame_height);
    for (int x = left; x <= right; ++x)
        for (int y = top; y <= bottom; ++y)
            if (mask[static_cast<size_t>(y) * frame_width + x]) {
                column_top[static_cast<size_t>(x)] = y;
                break;
            }

    // The head's top in the front (left) third; the back, the middle of the tops between 45 and
    // 75 percent of the way from the head to the tail.
    const int head_end = left + width / 3;
    const int head_x = static_cast<int>(std::min_element(column_top.begin() + left, column_top.begin() + head_end + 1) - column_top.begin());
    std::vector<int> back(column_top.begin() + left + width * 45 / 100, column_top.begin() + left + width * 75 / 100);
    std::nth_element(back.begin(), back.begin() + static_cast<long>(back.size() / 2), back.end());
    const int back_top = back[back.size() / 2];
    EXPECT_GE(back_top - column_top[static_cast<size_t>(head_x)], height / 5)
        << "the head's top at row " << column_top[static_cast<size_t>(head_x)] << ", the back's at " << back_top
        << ", the horse " << height << " rows high";
    // From the head back to the withers the top falls without a step of more than a tenth of the
    // horse's height from one column to the next (a neck, not a box on a box).
    int step = 0;
    for (int x = head_x; x < left + width * 45 / 100; ++x)
        step = std::max(step, column_top[static_cast<size_t>(x) + 1] - column_top[static_cast<size_t>(x)]);
    EXPECT_LE(step, height / 10) << "rows the top drops between two columns behind the head";

    // A quarter of the way up, through the cannons: at least three legs, with light between them.
    const int row = bottom - height / 4;
    int legs = 0, gap = 2;
    for (int x = left; x <= right; ++x) {
        if (mask[static_cast<size_t>(row) * frame_width + x]) {
            if (gap >= 2) ++legs;
            gap = 0;
        } else {
            ++gap;
        }
    }
    EXPECT_GE(legs, 3) << "legs across row " << row;
}

}  // namespace
