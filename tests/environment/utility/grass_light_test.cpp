// The grass and the sky in the light of the hour, as the GL device draws them from the mission the
// build ships ("start /missions/demo_stag.def", 320 x 240 offscreen): the grass queues its blocks
// with the environment's light colour at every draw (env_grass_t::draw_block), the environment
// draws its sky with it (env_processor_t::draw_sky), and each picture is read back as a player
// would see it. At dawn, noon and dusk the blades and the sky are as bright as the light colour
// says, against their own brightness at noon: the light counted once, not squared, and no blade
// black against the ground it stands on. A red light draws red blades and a red sky.
// TW_FRAME_DUMP=<folder> keeps each frame as a PNG for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "environment/utility/env_grass.h"
#include "environment/weather/env_processor.h"
#include "tests/support/gl_level.h"

namespace {

constexpr int frame_width = 320;
constexpr int frame_height = 240;

struct rgb_sum_t {
    double r = 0.0, g = 0.0, b = 0.0;
    double sum() const { return r + g + b; }
};

class grass_light_frames_t : public gl_level_test_t {
protected:
    game_world_proc* w = nullptr;
    hunter_t* h = nullptr;
    env_processor_t* env = nullptr;
    env_grass_t* grass = nullptr;

    std::vector<u8> frame(const std::string& name) { return sized_gl_frame(name, frame_width, frame_height); }

    // Looks level along the hunter's yaw at the pitch (up positive) and lets frames place the
    // camera there, then holds the world still.
    void look(f32 pitch)
    {
        w->freeze(false);
        for (int i = 0; i < 3; ++i) {
            h->angles = vec3(pitch, h->angles.y, 0.0f);
            run_frames(1);
        }
        w->freeze(true);
    }
};

// The pixels that change when the grass is taken away (the blades), their mean colour, and the
// share of them darker than a quarter of the ground they hide.
struct blades_t {
    long count = 0;
    rgb_sum_t mean;
    double black_share = 0.0;
};
blades_t blades_of(const std::vector<u8>& with, const std::vector<u8>& without)
{
    blades_t b;
    long black = 0;
    for (size_t i = 0; i + 2 < with.size(); i += 3) {
        const int a[3] = {with[i], with[i + 1], with[i + 2]}, g[3] = {without[i], without[i + 1], without[i + 2]};
        if (std::abs(a[0] - g[0]) + std::abs(a[1] - g[1]) + std::abs(a[2] - g[2]) <= 4) continue;
        ++b.count;
        b.mean.r += a[0];
        b.mean.g += a[1];
        b.mean.b += a[2];
        if (4 * (a[0] + a[1] + a[2]) < g[0] + g[1] + g[2]) ++black;
    }
    if (b.count) {
        b.mean.r /= static_cast<double>(b.count);
        b.mean.g /= static_cast<double>(b.count);
        b.mean.b /= static_cast<double>(b.count);
        b.black_share = static_cast<double>(black) / static_cast<double>(b.count);
    }
    return b;
}

// The mean colour of the top quarter of the picture.
rgb_sum_t top_of(const std::vector<u8>& pixels)
{
    rgb_sum_t m;
    const int rows = frame_height / 4;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < frame_width; ++x) {
            const u8* p = &pixels[(static_cast<size_t>(y) * frame_width + x) * 3];
            m.r += p[0];
            m.g += p[1];
            m.b += p[2];
        }
    const double n = static_cast<double>(rows) * frame_width;
    m.r /= n;
    m.g /= n;
    m.b /= n;
    return m;
}

TEST_F(grass_light_frames_t, the_grass_and_the_sky_take_the_light_colour_at_dawn_noon_and_dusk)
{
    w = open_gl_level("320x240x32x0", "start /missions/demo_stag.def");
    if (skipped_no_egl) GTEST_SKIP() << "no EGL surfaceless platform here";
    ASSERT_NE(w, nullptr);
    run_frames(30);   // the fade in from black once the level is ready
    h = hunter_of(static_cast<entity_base_t*>(w->bridge->get(slot_avatar)->data));
    env = dynamic_cast<env_processor_t*>(static_cast<entity_base_t*>(w->bridge->get(slot_environment)->data));
    grass = dynamic_cast<env_grass_t*>(static_cast<entity_base_t*>(w->bridge->get(slot_grass)->data));
    ASSERT_NE(h, nullptr);
    ASSERT_NE(env, nullptr);
    ASSERT_NE(grass, nullptr);

    struct hour_t {
        const char* name;
        const char* time;
        double light = 0.0;   // the light colour's channel sum
        blades_t blades;
        rgb_sum_t sky;
    };
    hour_t hours[] = {{"dawn", "5.5", 0.0, {}, {}}, {"noon", "12", 0.0, {}, {}}, {"dusk", "20.5", 0.0, {}, {}}};
    for (hour_t& hour : hours) {
        SCOPED_TRACE(hour.name);
        exec(std::string("g_set_time ") + hour.time);
        look(-30.0f);
        hour.light = static_cast<double>(env->light_colour[0]) + env->light_colour[1] + env->light_colour[2];
        const std::vector<u8> with = frame(std::string("grass_") + hour.name);
        grass->loaded = false;
        const std::vector<u8> without = frame(std::string("ground_") + hour.name);
        grass->loaded = true;
        hour.blades = blades_of(with, without);
        ASSERT_GE(hour.blades.count, 300) << "pixels of grass";
        // Each blade stands in the light its ground takes: none of them black on it.
        EXPECT_LT(hour.blades.black_share, 0.02) << "blades darker than a quarter of their ground";
        look(40.0f);
        hour.sky = top_of(frame(std::string("sky_") + hour.name));
        ASSERT_GT(hour.sky.sum(), 0.0);
    }
    // The blades and the sky are as bright as the light colour against noon's: at dawn and dusk
    // some tenth of it, which its square would make a hundredth.
    const hour_t& noon = hours[1];
    for (const hour_t* hour : {&hours[0], &hours[2]}) {
        SCOPED_TRACE(hour->name);
        const double light = hour->light / noon.light;
        EXPECT_NEAR(hour->blades.mean.sum() / noon.blades.mean.sum() / light, 1.0, 0.3)
            << "light " << light << " of noon's";
        EXPECT_NEAR(hour->sky.sum() / noon.sky.sum() / light, 1.0, 0.3) << "light " << light << " of noon's";
    }

    // A red light at noon: the blades and the sky take its red, as bright as at noon's white,
    // and keep a sixth of their green and blue.
    const u8 red[4] = {255, 40, 40, 255};
    exec("g_set_time 12");
    look(-30.0f);
    std::memcpy(env->light_colour, red, sizeof red);
    const std::vector<u8> with = frame("grass_red");
    grass->loaded = false;
    const std::vector<u8> without = frame("ground_red");
    grass->loaded = true;
    const blades_t blades = blades_of(with, without);
    ASSERT_GE(blades.count, 300);
    EXPECT_NEAR(blades.mean.r / noon.blades.mean.r, 1.0, 0.15);
    EXPECT_LT(blades.mean.g, noon.blades.mean.g * 0.3);
    EXPECT_LT(blades.mean.b, noon.blades.mean.b * 0.3);
    look(40.0f);
    std::memcpy(env->light_colour, red, sizeof red);
    const rgb_sum_t sky = top_of(frame("sky_red"));
    EXPECT_NEAR(sky.r / noon.sky.r, 1.0, 0.15) << "sky " << sky.r << " " << sky.g << " " << sky.b;
    EXPECT_LT(sky.b, noon.sky.b * 0.3) << "sky " << sky.r << " " << sky.g << " " << sky.b;
    EXPECT_GT(sky.r, sky.b) << "sky " << sky.r << " " << sky.g << " " << sky.b;
    w->freeze(false);
}

}  // namespace
