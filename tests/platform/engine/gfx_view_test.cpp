// The view stack and the sphere test against the view from the camera.
#include "tolv/gfx_view.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Camera at the origin looking along +z; 90 degrees across, a square viewport, near 10, far 1000.
//
//   x: -100 ....... 0 ....... 100        the side planes run along x = +-z
struct sphere_case_t {
    const char* name;
    f32 centre[3];
    f32 radius;
    bool visible;
};
const sphere_case_t sphere_cases[] = {
    {"straight_ahead", {0, 0, 100}, 1, true},
    {"behind_the_camera", {0, 0, -100}, 1, false},
    {"before_the_near_plane", {0, 0, 5}, 1, false},
    {"crossing_the_near_plane", {0, 0, 5}, 6, true},
    {"beyond_the_far_plane", {0, 0, 1100}, 50, false},
    {"outside_the_right_side", {150, 0, 100}, 10, false},
    {"touching_the_right_side", {110, 0, 100}, 10, true},
    {"above_the_top", {0, 150, 100}, 10, false},
};
class gfx_sphere_visible_t : public testing::TestWithParam<sphere_case_t> {};

TEST_P(gfx_sphere_visible_t, against_the_view_from_the_camera)
{
    const sphere_case_t& c = GetParam();
    gfx_view_reset();
    gfx_camera_reset();
    const gfx_view_t view{10.0f, 1000.0f, 90.0f, 0, 0, 512, 512};
    ASSERT_TRUE(gfx_view_push(&view));
    EXPECT_EQ(gfx_sphere_visible(c.centre, c.radius), c.visible);
    EXPECT_TRUE(gfx_view_pop());
}
INSTANTIATE_TEST_SUITE_P(cases, gfx_sphere_visible_t, testing::ValuesIn(sphere_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(gfx_view_t, a_moved_camera_sees_from_its_position)
{
    gfx_view_reset();
    const f32 moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 500, 1};   // at z = 500
    gfx_camera_load(moved);
    const f32 behind_now[3] = {0, 0, 100};
    const f32 ahead[3] = {0, 0, 700};
    EXPECT_FALSE(gfx_sphere_visible(behind_now, 1));
    EXPECT_TRUE(gfx_sphere_visible(ahead, 1));
    gfx_camera_reset();
}

TEST(gfx_view_t, the_stack_nests_and_refuses_past_its_depth)
{
    gfx_view_reset();
    EXPECT_FALSE(gfx_view_pop());
    EXPECT_EQ(gfx_view_get()->far_clip, 10000.0f);
    gfx_view_t v{1, 2, 3, 0, 0, 4, 4};
    for (i32 i = 0; i < gfx_max_views; ++i) {
        v.fov = static_cast<f32>(i);
        EXPECT_TRUE(gfx_view_push(&v));
    }
    EXPECT_FALSE(gfx_view_push(&v));
    EXPECT_EQ(gfx_view_get()->fov, static_cast<f32>(gfx_max_views - 1));
    gfx_clear_stack();
    EXPECT_EQ(gfx_view_depth(), 0);
}

}  // namespace
