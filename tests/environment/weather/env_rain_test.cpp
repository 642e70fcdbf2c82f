// Rain: switching on and off by intensity with the sound's one-second ramp, the drops' movement
// against the box (respawn at the top in the area, wrapping after a camera jump), the streaks'
// corners by parity and the vertex limit.
#include "environment/weather/env_rain.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "environment/weather/no_weather_area.h"
#include "tests/environment/weather/weather_fixture.h"

namespace {

constexpr f32 frame_dt = 1.0f / 60.0f;

class env_rain_test_t : public weather_fixture_t {
protected:
    // Rain of count drops, its sound "/sounds/rain.ogg", initialised.
    void make(i32 count, i32 volume = 100)
    {
        rain.item_count = count;
        rain.rain_volume = volume;
        std::snprintf(rain.rain_sound, sizeof rain.rain_sound, "%s", "/sounds/rain.ogg");
        ASSERT_EQ(rain.init(0), 0);
        ASSERT_NE(rain.sound, 0);
    }
    void TearDown() override
    {
        rain.destroy(0);
        weather_fixture_t::TearDown();
    }
    // The environment's pace: the intensity again every twelve frames, the ramp every frame.
    void run(f32 intensity, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            if (i % 12 == 0) rain.set_intensity(intensity);
            rain.ramp(frame_dt);
        }
    }
    host_sound_info_t sound() const
    {
        host_sound_info_t info{};
        EXPECT_TRUE(host_sound_info(rain.sound, &info));
        return info;
    }

    env_rain_t rain;
};

// Heavy rain, then 0.005: the rain goes off at once and its sound fades out and stops within a
// second, although the environment keeps handing the same intensity.
TEST_F(env_rain_test_t, a_trickle_switches_off_and_the_sound_fades_out_within_a_second)
{
    make(100);
    run(0.8f, 90);
    EXPECT_TRUE(rain.active);
    EXPECT_EQ(rain.active_count, 80u);
    EXPECT_TRUE(sound().playing);
    EXPECT_NEAR(sound().volume, 1.0f, 1e-5f);

    run(0.005f, 30);
    EXPECT_FALSE(rain.active);
    EXPECT_EQ(rain.active_count, 0u);
    EXPECT_EQ(rain.intensity, 0.0f);
    EXPECT_TRUE(sound().playing) << "still fading after half a second";
    EXPECT_GT(sound().volume, 0.0f);
    run(0.005f, 31);
    EXPECT_FALSE(sound().playing);
    EXPECT_EQ(rain.volume_now, 0.0f);

    rain.draw();
    EXPECT_EQ(rain.vertex_count, 0u) << "nothing drawn while off";
}

// The sound's volume after the ramp: rain_volume in percent, clamped to 0..100, times twice the
// intensity up to 1.
TEST_F(env_rain_test_t, the_ramp_ends_at_the_clamped_volume_of_the_intensity)
{
    struct row_t { const char* name; i32 volume; f32 intensity; f32 end; };
    const row_t rows[] = {
        {"full", 100, 0.8f, 1.0f},
        {"hundred_and_fifty_acts_as_hundred", 150, 0.8f, 1.0f},
        {"half_volume", 50, 0.8f, 0.5f},
        {"quarter_intensity_halves_it", 100, 0.25f, 0.5f},
        {"negative_volume_is_silent", -20, 0.8f, 0.0f},
    };
    make(10);
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        rain.rain_volume = r.volume;
        rain.set_intensity(0.0f);
        rain.ramp(1.0f);
        run(r.intensity, 61);
        EXPECT_NEAR(rain.volume_now, r.end, 1e-5f);
        if (r.end > 0.0f) {
            EXPECT_NEAR(sound().volume, r.end, 1e-5f);
        } else {
            EXPECT_FALSE(sound().playing);
        }
    }
}

// A drop that falls into the area goes back to the top of the box on the same frame; one beside
// the area only falls.
//        box x, z: -400 .. 400, y: -200 .. 200; area: a 100 x 100 x 100 cube at the origin
TEST_F(env_rain_test_t, a_drop_inside_the_area_reappears_at_the_top_in_the_same_frame)
{
    make(2);
    no_weather_area_t area;
    area.width = area.height = area.depth = 2.0f;
    area.build_geometry();
    rain.set_intensity(1.0f);
    rain.drops[0].p = vec3(0.0f, 10.0f, 0.0f);      // falls to y 10 - 400 / 60: inside
    rain.drops[1].p = vec3(300.0f, 10.0f, 0.0f);    // beside the area
    precip_frame_t f = still_frame();
    f.area = &area;
    rain.update(vec3(), frame_dt, f);
    EXPECT_EQ(rain.drops[0].p.y, 200.0f);
    EXPECT_LE(std::fabs(rain.drops[0].p.x), 400.0f);
    EXPECT_LE(std::fabs(rain.drops[0].p.z), 400.0f);
    EXPECT_NEAR(rain.drops[1].p.y, 10.0f - 400.0f / 60.0f, 1e-4f);
    EXPECT_EQ(rain.drops[1].p.x, 300.0f);
}

// The box jumps with the camera by many times its size: every drop is wrapped back inside,
// where it stood relative to the grid of boxes. Box 800 x 400 x 800, no fall.
TEST_F(env_rain_test_t, a_camera_jump_wraps_the_drops_back_into_the_box)
{
    make(3);
    rain.falling_speed = 0.0f;
    rain.set_intensity(1.0f);
    rain.drops[0].p = vec3(0.0f, 0.0f, 0.0f);
    rain.drops[1].p = vec3(390.0f, -140.0f, -390.0f);
    rain.drops[2].p = vec3(-100.0f, 199.0f, 100.0f);
    rain.update(vec3(-3300.0f, 1250.0f, 1000.0f), frame_dt, still_frame());
    const vec3 want[3] = {{100.0f, -50.0f, -200.0f}, {-310.0f, -190.0f, 210.0f}, {0.0f, 149.0f, -100.0f}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(rain.drops[i].p.x, want[i].x, 1e-3f);
        EXPECT_NEAR(rain.drops[i].p.y, want[i].y, 1e-3f);
        EXPECT_NEAR(rain.drops[i].p.z, want[i].z, 1e-3f);
    }
}

// Falling straight down (pitch -90), a streak's head lies drop_size.z below the drop, spread by
// the half width and depth: odd drops on one diagonal, even drops on the other. A drop within
// the minimal distance of the point ahead of the camera collapses to its position.
TEST_F(env_rain_test_t, streaks_hang_below_their_drops_by_parity_and_near_drops_collapse)
{
    make(3);
    rain.set_intensity(1.0f);
    rain.drops[0].p = vec3(300.0f, 0.0f, 0.0f);
    rain.drops[1].p = vec3(-300.0f, 0.0f, 0.0f);
    rain.drops[2].p = vec3(0.0f, 0.0f, -100.0f);    // 99 from the point ahead, within 75 x sqrt(3)
    rain.falling_speed = 1e-3f;                      // a direction to orient by, next to no movement
    rain.update(vec3(), 0.0f, still_frame());
    struct corner_t { vec3 a, b; };
    const corner_t want[3] = {
        {{300.3f, -24.0f, -0.3f}, {299.7f, -24.0f, 0.3f}},     // even: (sx, sy, -sz), (-sx, -sy, -sz)
        {{-300.3f, -24.0f, -0.3f}, {-299.7f, -24.0f, 0.3f}},   // odd: (-sx, sy, -sz), (sx, -sy, -sz)
        {{0.0f, 0.0f, -100.0f}, {0.0f, 0.0f, -100.0f}},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(rain.drops[i].a.x, want[i].a.x, 1e-3f);
        EXPECT_NEAR(rain.drops[i].a.y, want[i].a.y, 1e-3f);
        EXPECT_NEAR(rain.drops[i].a.z, want[i].a.z, 1e-3f);
        EXPECT_NEAR(rain.drops[i].b.x, want[i].b.x, 1e-3f);
        EXPECT_NEAR(rain.drops[i].b.y, want[i].b.y, 1e-3f);
        EXPECT_NEAR(rain.drops[i].b.z, want[i].b.z, 1e-3f);
    }
}

// 3000 drops at full intensity are drawn as the first 8001 vertices; at half intensity all 4500.
TEST_F(env_rain_test_t, the_vertex_count_is_three_per_drop_up_to_8001)
{
    make(3000);
    rain.set_intensity(1.0f);
    mat4 world;
    rain.build_vertices(still_frame(), &world);
    EXPECT_EQ(rain.vertex_count, 8001u);
    rain.set_intensity(0.5f);
    rain.build_vertices(still_frame(), &world);
    EXPECT_EQ(rain.vertex_count, 4500u);
}

}  // namespace
