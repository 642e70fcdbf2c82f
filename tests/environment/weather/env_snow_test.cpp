// Snow: the wobble loop that brings a flake back to its fall line, switching by intensity, the
// groups' spin and wobble steps, and the twinkling camera-facing squares.
#include "environment/weather/env_snow.h"

#include <cmath>

#include "tests/environment/weather/weather_fixture.h"

namespace {

class env_snow_test_t : public weather_fixture_t {
protected:
    void make(i32 count)
    {
        snow.flakes_count = count;
        ASSERT_EQ(snow.init(0), 0);
    }
    void TearDown() override
    {
        snow.destroy(0);
        weather_fixture_t::TearDown();
    }

    env_snow_t snow;
};

// Every wobble loop closes: the ten steps sum to zero, and the nine points on the way lie in
// the jitter cube.
TEST_F(env_snow_test_t, the_ten_wobble_steps_sum_to_zero)
{
    make(10);
    for (int loop = 0; loop < 20; ++loop) {
        snow.build_wobble();
        vec3 at;
        for (int k = 0; k < snow_groups; ++k) {
            at += snow.wobble[k];
            if (k == snow_groups - 1) break;
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_GE(at[axis], 0.0f);
                EXPECT_LE(at[axis], 50.0f);
            }
        }
        EXPECT_NEAR(at.x, 0.0f, 1e-4f);
        EXPECT_NEAR(at.y, 0.0f, 1e-4f);
        EXPECT_NEAR(at.z, 0.0f, 1e-4f);
    }
}

TEST_F(env_snow_test_t, intensity_sets_the_flakes_and_a_trickle_switches_off)
{
    make(2000);
    snow.set_intensity(0.5f);
    EXPECT_TRUE(snow.active);
    EXPECT_TRUE(snow.first_frame);
    EXPECT_EQ(snow.active_count, 1000u);
    snow.set_intensity(0.005f);
    EXPECT_FALSE(snow.active);
    EXPECT_EQ(snow.intensity, 0.0f);
}

// One frame of a still box: each flake moves by the fall plus its group's wobble step and turns
// by its group's spin; group g holds flakes g, g + 10, ...
TEST_F(env_snow_test_t, flakes_move_and_spin_with_their_group)
{
    make(20);
    snow.set_intensity(1.0f);
    for (i32 n = 0; n < 20; ++n) {
        snow.flakes[n].p = vec3(static_cast<f32>(n) * 10.0f - 100.0f, 0.0f, 0.0f);
        snow.flakes[n].angle = 0.0f;
    }
    const f32 dt = 0.5f;
    snow.update(vec3(), dt, still_frame());
    for (i32 n = 0; n < 20; ++n) {
        SCOPED_TRACE(n);
        const i32 g = n % snow_groups;
        const vec3 wobble = snow.wobble[snow.phase[g]];
        EXPECT_NEAR(snow.flakes[n].p.x, static_cast<f32>(n) * 10.0f - 100.0f + wobble.x * dt, 1e-3f);
        EXPECT_NEAR(snow.flakes[n].p.y, -25.0f + wobble.y * dt, 1e-3f);   // 50 a second, down
        EXPECT_NEAR(snow.flakes[n].angle, snow.spin_rate[snow.phase[g]] * dt, 1e-3f);
        EXPECT_LE(snow.spin_rate[g], 180.0f);
    }
}

// A flake turned by 90 degrees in front of a camera at the origin: its square's first edge runs
// up the screen, both edges are as long as twice its size, and the size, drawn anew each frame
// from 0.7 to 1 of drop_size, changes between frames.
TEST_F(env_snow_test_t, flakes_are_turned_squares_that_twinkle)
{
    make(1);
    snow.set_intensity(1.0f);
    snow.flakes[0].p = vec3(10.0f, 20.0f, -300.0f);
    snow.flakes[0].angle = 90.0f;
    mat4 world;
    f32 sizes[2];
    for (f32& size : sizes) {
        snow.build_vertices(still_frame(), &world);
        ASSERT_EQ(snow.vertex_count, 6u);
        const vec3* v = snow.positions;
        const vec3 centre = (v[0] + v[2]) * 0.5f;
        EXPECT_NEAR(centre.x, 10.0f, 1e-4f);
        EXPECT_NEAR(centre.y, 20.0f, 1e-4f);
        EXPECT_NEAR(centre.z, -300.0f, 1e-4f);
        const vec3 first = v[1] - v[0], second = v[5] - v[0];
        EXPECT_NEAR(first.x, 0.0f, 1e-4f);
        EXPECT_GT(first.y, 0.0f);
        EXPECT_NEAR(second.y, 0.0f, 1e-4f);
        EXPECT_NEAR(first.length(), second.length(), 1e-4f);
        size = first.length() / 2.0f;
        EXPECT_GE(size, 1.4f - 1e-4f);
        EXPECT_LE(size, 2.0f + 1e-4f);
        EXPECT_TRUE(v[3] == v[0] && v[4] == v[2]) << "two triangles over one diagonal";
    }
    EXPECT_NE(sizes[0], sizes[1]);
}

}  // namespace
