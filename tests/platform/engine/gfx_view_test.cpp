// The view stack and the sphere test against the view from the camera.
#include "tolv/gfx_view.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/engine/engine_guard.h"
#include "tolv/vmath.h"

namespace {

// Camera at the origin looking along -z; 90 degrees across, a square viewport, near 10, far 1000.
//
//   x: -100 ....... 0 ....... 100        the side planes run along x = +-z
struct sphere_case_t {
    const char* name;
    f32 centre[3];
    f32 radius;
    bool visible;
};
const sphere_case_t sphere_cases[] = {
    {"straight_ahead", {0, 0, -100}, 1, true},
    {"behind_the_camera", {0, 0, 100}, 1, false},
    {"before_the_near_plane", {0, 0, -5}, 1, false},
    {"crossing_the_near_plane", {0, 0, -5}, 6, true},
    {"beyond_the_far_plane", {0, 0, -1100}, 50, false},
    {"outside_the_right_side", {150, 0, -100}, 10, false},
    {"touching_the_right_side", {110, 0, -100}, 10, true},
    {"above_the_top", {0, 150, -100}, 10, false},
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

// The same view: a sphere wholly within every plane is inside, one crossing a plane intersects.
struct sphere_state_case_t {
    const char* name;
    f32 centre[3];
    f32 radius;
    i32 state;
};
const sphere_state_case_t sphere_state_cases[] = {
    {"small_and_straight_ahead", {0, 0, -100}, 1, gfx_sphere_inside},
    {"crossing_the_near_plane", {0, 0, -12}, 5, gfx_sphere_intersecting},
    {"crossing_the_far_plane", {0, 0, -990}, 20, gfx_sphere_intersecting},
    {"crossing_the_right_side", {100, 0, -100}, 10, gfx_sphere_intersecting},
    {"just_inside_the_right_side", {80, 0, -100}, 10, gfx_sphere_inside},
    {"beyond_the_far_plane", {0, 0, -1100}, 50, gfx_sphere_outside},
    {"outside_the_left_side", {-150, 0, -100}, 10, gfx_sphere_outside},
};
class gfx_sphere_state_t : public testing::TestWithParam<sphere_state_case_t> {};

TEST_P(gfx_sphere_state_t, tells_inside_from_crossing)
{
    const sphere_state_case_t& c = GetParam();
    gfx_view_reset();
    gfx_camera_reset();
    const gfx_view_t view{10.0f, 1000.0f, 90.0f, 0, 0, 512, 512};
    ASSERT_TRUE(gfx_view_push(&view));
    EXPECT_EQ(gfx_sphere_state(c.centre, c.radius), c.state);
    EXPECT_EQ(gfx_sphere_visible(c.centre, c.radius), c.state != gfx_sphere_outside);
    EXPECT_TRUE(gfx_view_pop());
}
INSTANTIATE_TEST_SUITE_P(cases, gfx_sphere_state_t, testing::ValuesIn(sphere_state_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(gfx_view_t, a_moved_camera_sees_from_its_position)
{
    gfx_view_reset();
    const f32 moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -500, 1};   // at z = -500
    gfx_camera_load(moved);
    const f32 behind_now[3] = {0, 0, -100};
    const f32 ahead[3] = {0, 0, -700};
    EXPECT_FALSE(gfx_sphere_visible(behind_now, 1));
    EXPECT_TRUE(gfx_sphere_visible(ahead, 1));
    gfx_camera_reset();
}

// The camera's position is the eye row of the loaded matrix, whatever the turn; the origin after
// a reset.
TEST(gfx_view_t, the_camera_position_is_the_eye_of_the_loaded_placement)
{
    mat4 placed;
    matrix_set_rotate(vec3(20.0f, 135.0f, 0.0f), &placed);
    placed.m[3][0] = 120.0f;
    placed.m[3][1] = 35.0f;
    placed.m[3][2] = -640.0f;
    gfx_camera_load(&placed.m[0][0]);
    const vec3 eye = gfx_get_camera();
    EXPECT_EQ(eye, vec3(120.0f, 35.0f, -640.0f));
    gfx_camera_reset();
    EXPECT_EQ(gfx_get_camera(), vec3());
}

// The inverse carries the world back into the camera's frame: the eye to the origin and a point
// ahead of the turned camera onto its -z axis; a camera without an inverse (zero scale) and a
// reset leave the identity.
TEST(gfx_view_t, the_camera_inverse_carries_the_world_into_the_camera_frame)
{
    mat4 placed;
    matrix_set_rotate(vec3(20.0f, 135.0f, 0.0f), &placed);
    placed.m[3][0] = 120.0f;
    placed.m[3][1] = 35.0f;
    placed.m[3][2] = -640.0f;
    gfx_camera_load(&placed.m[0][0]);
    const f32* inv = gfx_camera_inverse();
    const auto to_camera = [inv](const vec3& p) {
        return vec3(p.x * inv[0] + p.y * inv[4] + p.z * inv[8] + inv[12],
                    p.x * inv[1] + p.y * inv[5] + p.z * inv[9] + inv[13],
                    p.x * inv[2] + p.y * inv[6] + p.z * inv[10] + inv[14]);
    };
    const vec3 eye = to_camera(vec3(120.0f, 35.0f, -640.0f));
    EXPECT_NEAR(eye.length(), 0.0f, 1e-3f);
    const vec3 forward(-placed.m[2][0], -placed.m[2][1], -placed.m[2][2]);
    const vec3 ahead = to_camera(vec3(120.0f, 35.0f, -640.0f) + forward * 300.0f);
    EXPECT_NEAR(ahead.x, 0.0f, 1e-3f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-3f);
    EXPECT_NEAR(ahead.z, -300.0f, 1e-3f);

    const f32 flat[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    gfx_camera_load(flat);
    EXPECT_EQ(gfx_camera_inverse()[5], 1.0f);
    EXPECT_EQ(gfx_camera_inverse()[12], 0.0f);
    gfx_camera_load(&placed.m[0][0]);
    gfx_camera_reset();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(gfx_camera_inverse()[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

// A turned camera looks along its turned -z axis: +90 about y carries -z to -x, -90 to +x, and a
// pitch of +90 about x to +y. A sphere 100 along that direction is seen, one 100 the other way is
// not.
TEST(gfx_view_t, a_turned_camera_sees_along_its_turned_minus_z)
{
    struct turn_case_t {
        const char* name;
        vec3 axis;
        f32 angle;
        vec3 sees;
    };
    const turn_case_t turns[] = {
        {"yaw_left", {0, 1, 0}, 90.0f, {-1, 0, 0}},
        {"yaw_right", {0, 1, 0}, -90.0f, {1, 0, 0}},
        {"pitch_up", {1, 0, 0}, 90.0f, {0, 1, 0}},
        {"turned_round", {0, 1, 0}, 180.0f, {0, 0, 1}},
    };
    gfx_view_reset();
    const gfx_view_t view{10.0f, 1000.0f, 90.0f, 0, 0, 512, 512};
    ASSERT_TRUE(gfx_view_push(&view));
    for (const turn_case_t& c : turns) {
        SCOPED_TRACE(c.name);
        gfx_camera_reset();
        quat_t q;
        q.set(c.axis, c.angle);
        mat4 m;
        q.get_matrix(&m);
        m.m[3][0] = 5.0f;   // the eye off the origin, so the translation takes part
        m.m[3][2] = -5.0f;
        gfx_camera_load(&m.m[0][0]);
        const vec3 eye(5.0f, 0.0f, -5.0f);
        const vec3 ahead = eye + c.sees * 100.0f;
        const vec3 behind = eye - c.sees * 100.0f;
        const f32 a[3] = {ahead.x, ahead.y, ahead.z};
        const f32 b[3] = {behind.x, behind.y, behind.z};
        EXPECT_TRUE(gfx_sphere_visible(a, 1));
        EXPECT_FALSE(gfx_sphere_visible(b, 1));
    }
    gfx_camera_reset();
    EXPECT_TRUE(gfx_view_pop());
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

// Where the current matrix carries a local point (row vectors: p * M).
vec3 carried(const vec3& p)
{
    const f32* w = gfx_world_matrix();
    return {p.x * w[0] + p.y * w[4] + p.z * w[8] + w[12], p.x * w[1] + p.y * w[5] + p.z * w[9] + w[13],
            p.x * w[2] + p.y * w[6] + p.z * w[10] + w[14]};
}

TEST(gfx_view_t, pushed_matrices_act_in_the_local_frame_and_pop_back)
{
    gfx_camera_reset();
    const f32 move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};   // by (10, 0, 0)
    const f32 turn[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};   // +90 about y: x -> -z
    ASSERT_TRUE(gfx_push_mult(move, nullptr));
    ASSERT_TRUE(gfx_push_mult(turn, nullptr));
    EXPECT_EQ(gfx_matrix_depth(), 2);
    // Turned first, then moved: (1, 0, 0) -> (0, 0, -1) -> (10, 0, -1).
    EXPECT_EQ(carried({1, 0, 0}), vec3(10, 0, -1));
    ASSERT_TRUE(gfx_pop());
    EXPECT_EQ(carried({1, 0, 0}), vec3(11, 0, 0));
    ASSERT_TRUE(gfx_pop());
    EXPECT_EQ(carried({1, 0, 0}), vec3(1, 0, 0));
}

// A loaded matrix replaces what was current instead of acting inside it, and the pop gives the
// kept matrix back; both pushes share one stack and its limit.
TEST(gfx_view_t, a_loaded_matrix_replaces_the_current_one_until_its_pop)
{
    engine_guard_t guard;
    gfx_camera_reset();
    const f32 move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};    // by (10, 0, 0)
    const f32 placed[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 5, 0, 1};  // x -> -z, up by 5
    ASSERT_TRUE(gfx_push_mult(move, nullptr));
    ASSERT_TRUE(gfx_push_load(placed, nullptr));
    EXPECT_EQ(gfx_matrix_depth(), 2);
    EXPECT_EQ(carried({1, 0, 0}), vec3(0, 5, -1)) << "the moved frame is not applied";
    ASSERT_TRUE(gfx_pop());
    EXPECT_EQ(carried({1, 0, 0}), vec3(11, 0, 0));
    ASSERT_TRUE(gfx_pop());
    for (i32 i = 0; i < gfx_max_matrices; ++i) ASSERT_TRUE(gfx_push_load(move, nullptr)) << i;
    EXPECT_FALSE(gfx_push_load(placed, nullptr));
    EXPECT_EQ(log_count(msg_error, "[gfx] matrix stack is full (32)"), 1);
    EXPECT_EQ(carried({0, 0, 0}), vec3(10, 0, 0)) << "the refused push changed nothing";
    EXPECT_FALSE(gfx_push_load(nullptr, nullptr));
    EXPECT_EQ(log_count(msg_error, "[gfx] no matrix to push"), 1);
    gfx_camera_reset();
}

TEST(gfx_view_t, the_matrix_stack_refuses_a_pop_without_push_and_a_push_past_its_depth)
{
    engine_guard_t guard;
    gfx_camera_reset();
    EXPECT_FALSE(gfx_pop());
    EXPECT_EQ(log_count(msg_error, "[gfx] matrix pop without a push"), 1);
    const f32 move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    for (i32 i = 0; i < gfx_max_matrices; ++i) ASSERT_TRUE(gfx_push_mult(move, nullptr)) << i;
    EXPECT_FALSE(gfx_push_mult(move, nullptr));
    EXPECT_EQ(log_count(msg_error, "[gfx] matrix stack is full (32)"), 1);
    EXPECT_EQ(carried({0, 0, 0}), vec3(32, 0, 0)) << "the refused push changed nothing";
    EXPECT_FALSE(gfx_push_mult(nullptr, nullptr));
    EXPECT_EQ(log_count(msg_error, "[gfx] no matrix to push"), 1);
    gfx_camera_reset();
    EXPECT_EQ(gfx_matrix_depth(), 0);
}

// The sphere test takes the sphere in the pushed frame: a sphere behind the camera at local
// z = 100 is in view once its frame is moved 300 ahead, and a scale of 20 grows a sphere that
// stood just outside the right side plane (as in the table above) into it.
TEST(gfx_view_t, spheres_are_tested_in_the_frame_of_the_current_matrix)
{
    gfx_view_reset();
    gfx_camera_reset();
    const gfx_view_t view{10.0f, 1000.0f, 90.0f, 0, 0, 512, 512};
    ASSERT_TRUE(gfx_view_push(&view));
    const f32 behind[3] = {0, 0, 100};
    EXPECT_FALSE(gfx_sphere_visible(behind, 1));
    const f32 ahead[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -300, 1};
    ASSERT_TRUE(gfx_push_mult(ahead, nullptr));
    EXPECT_TRUE(gfx_sphere_visible(behind, 1));
    ASSERT_TRUE(gfx_pop());

    const f32 outside[3] = {7.5f, 0, -5};   // times 20: (150, 0, -100), radius 0.5 -> 10
    const f32 scale[16] = {20, 0, 0, 0, 0, 20, 0, 0, 0, 0, 20, 0, 0, 0, 0, 1};
    ASSERT_TRUE(gfx_push_mult(scale, nullptr));
    EXPECT_FALSE(gfx_sphere_visible(outside, 0.5f));
    EXPECT_TRUE(gfx_sphere_visible(outside, 2.5f)) << "radius 50 reaches over the side plane";
    ASSERT_TRUE(gfx_pop());
    EXPECT_TRUE(gfx_view_pop());
}

}  // namespace
