// "Stag at dawn" through the 4x scope as a player sees it on the GL device (offscreen, llvmpipe,
// 640 x 480): the challenge started from its screen by the host's mouse, the rifle raised (Space)
// and its sights taken (the middle button) on the stag ahead, then the world held still and the
// picture read at the challenge's own hour, 6 am, and at noon.
// - Each of the reticle's four posts reads against the scene beside it: along each post runs at
//   least a line of pixels a quarter of the brightness range away from the scene's.
// - The stag's antlers are lit as his body is: the frame is read again without the antlers and
//   without the stag, so that what changes tells their pixels apart, and the antlers' brightness
//   against the body's is the same at dawn as at noon; nor do they shine over him, at most 40
//   percent brighter than his coat.
// TW_FRAME_DUMP=<folder> keeps the frames as PNGs for a look.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "ai/ai.h"
#include "ai/body/ai_deer.h"
#include "module/module.h"
#include "tests/support/gl_level.h"
#include "ui/menus/menus.h"

namespace {

constexpr int frame_width = 640;
constexpr int frame_height = 480;
constexpr double reads = 64.0;   // brightness steps (of 255) between a reticle pixel and the scene

// A stretch of a post on the 1024 x 768 reference screen (left right bottom top, y upward), and
// the two bands of scene beside it, across the post: along y for a level post, along x for an
// upright one. The bottom post is taken above the range finder's read-out beside it.
struct post_t {
    const char* name;
    float left, right, bottom, top;
    bool level;
};
const post_t posts[] = {
    {"left", 280, 380, 376, 392, true},
    {"right", 644, 744, 376, 392, true},
    {"top", 504, 520, 516, 604, false},
    {"bottom", 504, 520, 200, 252, false},
};
constexpr float band_from = 12.0f, band_to = 20.0f;   // reference units from the post's middle

double brightness(const std::vector<u8>& p, int x, int y)
{
    const u8* c = &p[(static_cast<size_t>(y) * frame_width + x) * 3];
    return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
}
int px(float x) { return static_cast<int>(std::lround(x * frame_width / 1024.0f)); }
int py(float y) { return static_cast<int>(std::lround((768.0f - y) * frame_height / 768.0f)); }

// The mean brightness of a reference box's pixels.
double mean_of(const std::vector<u8>& p, float left, float right, float bottom, float top)
{
    double sum = 0.0;
    int n = 0;
    for (int y = py(top); y < py(bottom); ++y)
        for (int x = px(left); x < px(right); ++x, ++n) sum += brightness(p, x, y);
    return n ? sum / n : 0.0;
}

// Pixels of the post's stretch that stand off the scene beside it, against the pixels of one line
// along it.
void post_reading(const std::vector<u8>& p, const post_t& post, int* standing_off, int* line)
{
    const float mid = post.level ? (post.bottom + post.top) / 2 : (post.left + post.right) / 2;
    double scene = 0.0;
    if (post.level)
        scene = (mean_of(p, post.left, post.right, mid + band_from, mid + band_to) +
                 mean_of(p, post.left, post.right, mid - band_to, mid - band_from)) / 2;
    else
        scene = (mean_of(p, mid + band_from, mid + band_to, post.bottom, post.top) +
                 mean_of(p, mid - band_to, mid - band_from, post.bottom, post.top)) / 2;
    *standing_off = 0;
    for (int y = py(post.top); y < py(post.bottom); ++y)
        for (int x = px(post.left); x < px(post.right); ++x)
            *standing_off += std::fabs(brightness(p, x, y) - scene) >= reads ? 1 : 0;
    *line = post.level ? px(post.right) - px(post.left) : py(post.bottom) - py(post.top);
}

// The mean brightness (channel sum) of the pixels of a that differ from b, those where a also
// differs from skip left out when skip is given, and their count.
struct mean_t {
    double brightness = 0.0;
    long count = 0;
};
mean_t changed_mean(const std::vector<u8>& a, const std::vector<u8>& b, const std::vector<u8>* skip)
{
    mean_t m;
    const auto differs = [](const u8* x, const u8* y) {
        return std::abs(x[0] - y[0]) + std::abs(x[1] - y[1]) + std::abs(x[2] - y[2]) > 6;
    };
    for (size_t i = 0; i + 2 < a.size(); i += 3) {
        if (!differs(&a[i], &b[i]) || (skip && differs(&a[i], &(*skip)[i]))) continue;
        m.brightness += a[i] + a[i + 1] + a[i + 2];
        ++m.count;
    }
    if (m.count) m.brightness /= static_cast<double>(m.count);
    return m;
}

class scope_dawn_frames_t : public gl_level_test_t {};

TEST_F(scope_dawn_frames_t, the_reticle_reads_and_the_antlers_are_lit_as_the_body_at_dawn_and_at_noon)
{
    game_world_proc* w = open_gl_level("640x480x32x0", nullptr);
    if (skipped_no_egl) GTEST_SKIP() << "no EGL surfaceless platform here";
    ASSERT_NE(w, nullptr);
    click_view("menu", "main", mmain_challenges_button);
    ASSERT_TRUE(window_shown("menu", "challenges"));
    click_view("menu", "challenges", challenges_start_view);
    const auto hunter = [this]() -> hunter_t* {
        game_world_proc* now = world();
        c_item_t* item = now && now->bridge ? now->bridge->get(slot_avatar) : nullptr;
        return item && item->data ? hunter_of(static_cast<entity_base_t*>(item->data)) : nullptr;
    };
    const auto weapon = [&]() { return hunter() ? dynamic_cast<weapon_base_t*>(hunter()->get_weapon()) : nullptr; };
    for (int i = 0; i < 900 && !(hunter() && hunter()->spin_angle == hunter_spin_done); ++i) run_frames(1);
    ASSERT_NE(hunter(), nullptr);
    ASSERT_EQ(hunter()->spin_angle, hunter_spin_done);

    const auto tap = [this](i32 trigger) {
        ASSERT_TRUE(host_input_press(trigger, 1.0f));
        run_frames(1);
        ASSERT_TRUE(host_input_press(trigger, 0.0f));
        run_frames(1);
    };
    constexpr i32 space = 57, mouse_middle = 264;
    tap(space);
    for (int i = 0; i < 240 && !(weapon() && weapon()->hand_state == hand_raised); ++i) run_frames(1);
    ASSERT_NE(weapon(), nullptr);
    ASSERT_EQ(weapon()->hand_state, hand_raised);
    tap(mouse_middle);
    for (int i = 0; i < 240 && !weapon()->aiming; ++i) run_frames(1);
    ASSERT_TRUE(weapon()->aiming);
    run_frames(30);

    ai_environment_t* ai = ai_environment_of(world()->bridge);
    ASSERT_NE(ai, nullptr);
    ai_deer_t* stag = nullptr;
    for (u32 i = 0; i < ai->animal_count && !stag; ++i) {
        auto* deer = dynamic_cast<ai_deer_t*>(static_cast<entity_base_t*>(ai->animal_item(i)->data));
        if (deer && deer->antlers[0] && deer->antlers[1]) stag = deer;
    }
    ASSERT_NE(stag, nullptr);

    struct hour_t {
        const char* name;
        const char* time;
        mean_t antlers, body;
    };
    hour_t hours[] = {{"dawn", "6.0167", {}, {}}, {"noon", "12", {}, {}}};
    const auto frame = [this](const std::string& name) { return sized_gl_frame(name, frame_width, frame_height); };
    for (hour_t& hour : hours) {
        SCOPED_TRACE(hour.name);
        exec(std::string("g_set_time ") + hour.time);
        world()->freeze(false);
        run_frames(2);
        world()->freeze(true);
        const std::vector<u8> whole = frame(std::string("scope_") + hour.name);
        for (const post_t& post : posts) {
            SCOPED_TRACE(std::string(post.name) + " post");
            int standing_off = 0, line = 0;
            post_reading(whole, post, &standing_off, &line);
            EXPECT_GE(standing_off, line) << "pixels of the post that stand off the scene";
        }
        antler_t* kept[2] = {stag->antlers[0], stag->antlers[1]};
        stag->antlers[0] = stag->antlers[1] = nullptr;
        const std::vector<u8> bare = frame(std::string("scope_bare_") + hour.name);
        stag->antlers[0] = kept[0];
        stag->antlers[1] = kept[1];
        c_item_t* model = stag->model;
        stag->model = nullptr;
        const std::vector<u8> empty = frame(std::string("scope_no_stag_") + hour.name);
        stag->model = model;
        hour.antlers = changed_mean(whole, bare, nullptr);
        hour.body = changed_mean(bare, empty, &whole);
        ASSERT_GE(hour.antlers.count, 100) << "pixels of the antlers";
        ASSERT_GE(hour.body.count, 1000) << "pixels of the body";
        ASSERT_GT(hour.body.brightness, 0.0);
        // No grey-white antlers over a dark stag: at most 40 percent brighter than his coat.
        EXPECT_LE(hour.antlers.brightness, 1.4 * hour.body.brightness)
            << "antlers " << hour.antlers.brightness << " body " << hour.body.brightness;
    }
    world()->freeze(false);
    const double dawn = hours[0].antlers.brightness / hours[0].body.brightness;
    const double noon = hours[1].antlers.brightness / hours[1].body.brightness;
    EXPECT_NEAR(dawn / noon, 1.0, 0.15) << "antlers " << hours[0].antlers.brightness << " body "
                                         << hours[0].body.brightness << " at dawn; antlers "
                                         << hours[1].antlers.brightness << " body " << hours[1].body.brightness
                                         << " at noon";
}

}  // namespace
