// Frames a player can read, drawn by the GL device offscreen (llvmpipe) from the mission the build
// ships ("start /missions/demo_stag.def") at 320 x 240: the valley's sky and ground in the morning
// and at noon, the stag through the rifle's scope, the rifle in the hunter's hands, and the
// hunter's blob shadow on the ground. Each check reads the frame's pixels, as a player's eye
// would judge them. TW_FRAME_DUMP=<folder> keeps each frame as a PNG for a look.
#include <png.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "actors/actors.h"
#include "actors/equipment/weapon_base.h"
#include "actors/hunter/hunter_tables.h"
#include "ai/ai.h"
#include "environment/utility/env_grass.h"
#include "environment/weather/env_processor.h"
#include "module/base/cache_item.h"
#include "module/base/object_e.h"
#include "module/game_world_proc.h"
#include "rules/targets/static_target.h"
#include "rules/targets/target_model.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/platform/host/gl_frame.h"
#include "tests/support/gl_level.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_window.h"
#include "world/world.h"

namespace {

constexpr int frame_width = 320;
constexpr int frame_height = 240;

// A frame read back from the GL device: 3 bytes a pixel, the top row first.
struct frame_t {
    std::vector<u8> pixels;
    int width = 0;
    int height = 0;

    rgb_t at(int x, int y) const
    {
        const u8* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
        return rgb_t{p[0], p[1], p[2]};
    }
    // The mean colour of a box of pixels, [x0, x1) x [y0, y1).
    rgb_t mean(int x0, int y0, int x1, int y1) const
    {
        long r = 0, g = 0, b = 0, n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n) {
                const rgb_t p = at(x, y);
                r += p.r;
                g += p.g;
                b += p.b;
            }
        return n ? rgb_t{static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)} : rgb_t{0, 0, 0};
    }
    // The share of pixels that are pure black or pure white.
    double clipped_share() const
    {
        long clipped = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const rgb_t p = at(x, y);
                clipped += p.sum() == 0 || p.sum() == 3 * 255;
            }
        return static_cast<double>(clipped) / (static_cast<double>(width) * height);
    }
};

double channel_distance(const rgb_t& a, const rgb_t& b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

class readable_frames_test : public gl_level_test_t {
protected:
    game_world_proc* w = nullptr;
    hunter_t* h = nullptr;

    // Boots on the shipped data with the GL device offscreen and starts the mission; skips
    // without EGL's surfaceless platform.
    void start_mission() { start_level("start /missions/demo_stag.def", true); }

    // Boots on the shipped data with the GL device offscreen and enters a level by its console
    // command (or the front end with none); skips without EGL's surfaceless platform.
    void start_level(const char* command, bool hunter)
    {
        w = open_gl_level("320x240x32x0", command);
        if (skipped_no_egl) GTEST_SKIP() << "no EGL surfaceless platform here";
        ASSERT_NE(w, nullptr);
        if (!command) return;
        run_frames(30);   // the fade in from black once the level is ready (0.3 s)
        if (!hunter) return;
        h = hunter_of(static_cast<entity_base_t*>(w->bridge->get(slot_avatar)->data));
        ASSERT_NE(h, nullptr);
    }

    // The next frames' last picture, kept under name when TW_FRAME_DUMP names a folder.
    frame_t frame_after(int frames, const char* name)
    {
        frame_t f;
        EXPECT_TRUE(read_gl_frame(frames, name, &f.pixels, &f.width, &f.height));
        EXPECT_EQ(f.width, frame_width);
        EXPECT_EQ(f.height, frame_height);
        return f;
    }

    // Turns the hunter's view onto a point (its eye as the last frame placed it).
    void look_at(const vec3& point)
    {
        h->angles = cartes_2_ypr(point - h->last_camera.position);
        h->angles.z = 0.0f;
    }

    // The pixel at which the hunter's camera of the last frame shows a world point; false behind
    // the eye. The field of view is across the frame.
    bool project(const vec3& point, int* px, int* py) const
    {
        const vec3 c = h->last_camera.rotation.conjugate().rotate(point - h->last_camera.position);
        if (c.z > -1.0f) return false;
        const f32 half = std::tan(w->bridge->fov * 0.5f * 3.14159265f / 180.0f) * -c.z;
        *px = static_cast<int>((c.x / half + 1.0f) * 0.5f * frame_width);
        *py = static_cast<int>((1.0f - c.y / (half * frame_height / frame_width)) * 0.5f * frame_height);
        return *px >= 2 && *py >= 2 && *px < frame_width - 2 && *py < frame_height - 2;
    }

    // Hands the hunter the .30-06 with its 4x scope from the equipment file, as the mission's gear
    // screen would put it in the profile's gear.
    void give_rifle()
    {
        pprofile_t* profile = game_get_profile();
        ASSERT_NE(profile, nullptr);
        if (!profile->gear.find("30-06_bolt")) {
            res_lock_t file("/defs/equipment.def", 0xa00);
            const def_pool_t* pool = file.get<def_pool_t>();
            const def_obj_t* entry = pool ? pool->find("30-06_bolt") : nullptr;
            ASSERT_NE(entry, nullptr);
            def_obj_t* copy = def_pool_t::new_object("30-06_bolt");
            ASSERT_NE(copy, nullptr);
            ASSERT_TRUE(copy->clone(entry));
            ASSERT_TRUE(profile->gear.add_object(copy));
        }
        h->change_weapon("30-06_bolt", 0);
        run_frames(1);
    }

    weapon_base_t* rifle() const { return h->weapon ? weapon_base_of(static_cast<entity_base_t*>(h->weapon->data)) : nullptr; }

    // The mission's stag as an animal, or null.
    animal_t* stag() const
    {
        ai_environment_t* env = ai_environment_of(w->bridge);
        return env && env->animal_count > 0 ? dynamic_cast<animal_t*>(static_cast<entity_base_t*>(env->animal_item(0)->data))
                                            : nullptr;
    }

    // The ground under a point of the valley (the point itself when nothing is under it).
    vec3 ground_under(const vec3& point) const
    {
        const vec3 above(point.x, point.y + 2000.0f, point.z), below(point.x, -5000.0f, point.z);
        const cd_filter_t ground{&cd_filter_by_mode, 11};
        const cd_hit_t* hit = phys_trace(&w->phys, &above, &below, &ground, nullptr, 0, 0);
        return hit ? hit->point : point;
    }

    // Turns the hunter level along a yaw and lets two frames place his camera there.
    void face(f32 yaw)
    {
        for (int i = 0; i < 2; ++i) {
            h->angles = vec3(0.0f, yaw, 0.0f);
            run_frames(1);
        }
    }

    // The same picture twice with the world still: with the subject, then without it (show(false)
    // takes it away, show(true) brings it back).
    struct frame_pair_t {
        frame_t with, without;
    };
    frame_pair_t with_and_without(const std::function<void(bool)>& show, const std::string& name)
    {
        frame_pair_t pair;
        w->freeze(true);
        pair.with = frame_after(1, (name + "_with").c_str());
        show(false);
        pair.without = frame_after(1, (name + "_without").c_str());
        show(true);
        w->freeze(false);
        return pair;
    }

    // Freezes the world with the stag standing broadside on the ground distance units straight
    // ahead of the hunter's camera, and takes the pair of frames with and without it.
    frame_pair_t stag_ahead(f32 distance, const std::string& name)
    {
        animal_t* s = stag();
        EXPECT_NE(s, nullptr);
        if (!s) return {};
        frame_pair_t pair;
        w->freeze(true);
        const vec3 ahead = h->last_camera.rotation.rotate(vec3(0.0f, 0.0f, -1.0f));
        const vec3 level = vec3(ahead.x, 0.0f, ahead.z) * (1.0f / std::sqrt(ahead.x * ahead.x + ahead.z * ahead.z));
        s->draw_position = ground_under(h->last_camera.position + level * distance);
        s->draw_orientation.set_ypr(vec3(0.0f, h->angles.y + 90.0f, 0.0f));
        pair.with = frame_after(1, (name + "_with").c_str());
        c_item_t* model = s->model;
        s->model = nullptr;
        pair.without = frame_after(1, (name + "_without").c_str());
        s->model = model;
        w->freeze(false);
        return pair;
    }
};

// What changed between two frames (a channel sum of more than the threshold): how many pixels,
// their bounds, and the mean colour of the first frame there.
struct changes_t {
    long count = 0;
    int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
    rgb_t mean{0, 0, 0};
    int width() const { return count ? x1 - x0 + 1 : 0; }
};
changes_t changes(const frame_t& a, const frame_t& b, int x0 = 0, int y0 = 0, int x1 = frame_width, int y1 = frame_height,
                  int threshold = 24)
{
    changes_t c;
    long r = 0, g = 0, bl = 0;
    if (a.pixels.empty() || b.pixels.empty()) return c;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const rgb_t p = a.at(x, y);
            if (channel_distance(p, b.at(x, y)) <= threshold) continue;
            ++c.count;
            c.x0 = std::min(c.x0, x);
            c.x1 = std::max(c.x1, x);
            c.y0 = std::min(c.y0, y);
            c.y1 = std::max(c.y1, y);
            r += p.r;
            g += p.g;
            bl += p.b;
        }
    if (c.count) c.mean = {static_cast<int>(r / c.count), static_cast<int>(g / c.count), static_cast<int>(bl / c.count)};
    return c;
}

std::string colour_text(const rgb_t& c)
{
    return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
}

// One boot, every scene: booting the valley is most of the time.
TEST_F(readable_frames_test, the_valley_the_stag_the_rifle_and_the_shadow_read_as_a_player_sees_them)
{
    ASSERT_NO_FATAL_FAILURE(start_mission());
    if (IsSkipped()) return;

    // The valley at 8:00 and at 12:00, looking level: the sky is blue, not clipped to white, the
    // ground green, and hardly a pixel pure black or pure white.
    for (const char* hour : {"8", "12"}) {
        SCOPED_TRACE(std::string("at ") + hour + ":00");
        exec((std::string("g_set_time ") + hour).c_str());
        h->angles = vec3(0.0f, h->angles.y, 0.0f);
        const frame_t f = frame_after(3, hour[0] == '8' ? "valley_8" : "valley_12");
        const rgb_t sky = f.mean(0, 0, f.width, f.height / 8);
        const rgb_t ground = f.mean(0, f.height * 7 / 8, f.width, f.height);
        EXPECT_GT(sky.b, sky.r) << "sky " << sky.r << " " << sky.g << " " << sky.b;
        EXPECT_LT(sky.sum(), 3 * 250) << "sky " << sky.r << " " << sky.g << " " << sky.b;
        EXPECT_GE(ground.g, ground.b) << "ground " << ground.r << " " << ground.g << " " << ground.b;
        EXPECT_LT(f.clipped_share(), 0.02);
    }

    // The grass and flowers take the light of the hour as the ground does: looking down at the
    // ground ahead, with the grass and without it, the blades' brightness against the ground's
    // under them is the same at 5:30, at 12:00 and at 20:30 (within a third), not lit at full
    // strength while the ground lies dark.
    auto* grass = dynamic_cast<env_grass_t*>(static_cast<entity_base_t*>(w->bridge->get(slot_grass)->data));
    ASSERT_NE(grass, nullptr);
    double grass_share[3] = {};
    const char* hours[3] = {"5.5", "12", "20.5"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(std::string("g_set_time ") + hours[i]);
        exec((std::string("g_set_time ") + hours[i]).c_str());
        for (int k = 0; k < 3; ++k) {
            h->angles = vec3(-30.0f, h->angles.y, 0.0f);
            run_frames(1);
        }
        const frame_pair_t pair = with_and_without([&](bool show) { grass->loaded = show; },
                                                   std::string("grass_") + std::to_string(i));
        // The frames differ only by the grass: a small threshold finds it in the dusk too.
        const changes_t blades = changes(pair.with, pair.without, 0, 0, frame_width, frame_height, 6);
        const changes_t ground_there = changes(pair.without, pair.with, 0, 0, frame_width, frame_height, 6);
        ASSERT_GE(blades.count, 200) << "pixels of grass";
        grass_share[i] = static_cast<double>(blades.mean.sum() + 1) / (ground_there.mean.sum() + 1);
        EXPECT_LT(blades.mean.sum(), 3 * 245) << "the grass " << colour_text(blades.mean);
    }
    for (int i : {0, 2})
        EXPECT_NEAR(grass_share[i] / grass_share[1], 1.0, 0.34)
            << "grass against ground " << grass_share[i] << " at " << hours[i] << ", " << grass_share[1] << " at noon";
    h->angles = vec3(0.0f, h->angles.y, 0.0f);
    exec("g_set_time 12");

    // The hunter seen from behind in the external view: his blob shadow beside his feet is darker
    // than the ground a little further out, and not black.
    h->toggle_external_view(true);
    run_frames(90);
    ASSERT_EQ(h->view_mode, hunter_view_external);
    const frame_t outside = frame_after(1, "shadow");
    vec3 right = h->last_camera.rotation.rotate(vec3(1.0f, 0.0f, 0.0f));
    right.y = 0.0f;
    right = right * (1.0f / std::sqrt(right.x * right.x + right.z * right.z));
    const vec3 feet = h->position - vec3(0.0f, hunter_postures[hunter_stand].height * 0.5f, 0.0f);
    int sx = 0, sy = 0, gx = 0, gy = 0;
    ASSERT_TRUE(project(feet + right * 8.0f, &sx, &sy));
    ASSERT_TRUE(project(feet + right * 40.0f, &gx, &gy));
    const rgb_t shadow = outside.mean(sx - 1, sy - 1, sx + 2, sy + 2);
    const rgb_t ground = outside.mean(gx - 1, gy - 1, gx + 2, gy + 2);
    EXPECT_LT(shadow.sum(), ground.sum()) << "shadow " << shadow.r << " " << shadow.g << " " << shadow.b
                                           << ", ground " << ground.r << " " << ground.g << " " << ground.b;
    EXPECT_GT(shadow.sum(), 3 * 8) << "the shadow is black";
    h->toggle_external_view(true);
    run_frames(90);
    ASSERT_EQ(h->view_mode, hunter_view_first);

    // The stag at noon, broadside 600 units ahead with the sun behind the hunter: where it stands
    // the picture changes, and what shows there is its lit brown hide, not a black shape. The
    // same stag seen against the sun shows its shaded flank: the lit one is clearly brighter.
    exec("g_set_time 12");
    run_frames(2);
    auto* env = dynamic_cast<env_processor_t*>(static_cast<entity_base_t*>(w->bridge->get(slot_environment)->data));
    ASSERT_NE(env, nullptr);
    vec3 sun;
    env->get_sun_vector(&sun);
    const f32 sun_yaw = cartes_2_ypr(vec3(sun.x, 0.0f, sun.z)).y;
    face(sun_yaw + 180.0f);
    const frame_pair_t lit = stag_ahead(600.0f, "stag_lit");
    const changes_t lit_stag = changes(lit.with, lit.without);
    EXPECT_GE(lit_stag.count, 150) << "pixels of the stag in sunlight";
    EXPECT_GT(lit_stag.mean.sum(), 3 * 60) << "the lit stag " << colour_text(lit_stag.mean);
    EXPECT_GT(lit_stag.mean.r, lit_stag.mean.b + 15) << "the lit stag " << colour_text(lit_stag.mean);
    face(sun_yaw);
    const frame_pair_t shaded = stag_ahead(600.0f, "stag_shaded");
    const changes_t shaded_stag = changes(shaded.with, shaded.without);
    EXPECT_GE(shaded_stag.count, 150) << "pixels of the stag against the sun";
    EXPECT_GT(lit_stag.mean.sum() * 10, shaded_stag.mean.sum() * 13)
        << "lit flank " << colour_text(lit_stag.mean) << ", shaded flank " << colour_text(shaded_stag.mean);

    // The rifle raised: shown against hidden, it changes at least 3 % of the lower half.
    face(sun_yaw + 180.0f);
    if (!rifle()) { ASSERT_NO_FATAL_FAILURE(give_rifle()); }
    weapon_base_t* weapon = rifle();
    ASSERT_NE(weapon, nullptr);
    weapon->raise();
    for (int i = 0; i < 120 && weapon->hand_state != hand_raised; ++i) run_frames(1);
    ASSERT_EQ(weapon->hand_state, hand_raised);
    const frame_pair_t rifle_pair = with_and_without([&](bool show) { weapon->model_shown = show; }, "rifle");
    const changes_t rifle_pixels = changes(rifle_pair.with, rifle_pair.without, 0, frame_height / 2);
    EXPECT_GE(rifle_pixels.count * 100, 3L * frame_width * frame_height / 2)
        << rifle_pixels.count << " pixels of the lower half changed";

    // The stag through the 4x scope from the first look: four times as wide on the screen as
    // without it (within 10 %), and the cross hairs drawn: the thick post from the left edge
    // darkens the rows it crosses.
    const int bare_width = changes(lit.with, lit.without).width();
    weapon->toggle_sights();
    for (int i = 0; i < 120 && !(weapon->aiming && weapon->hand_state == hand_raised); ++i) run_frames(1);
    ASSERT_TRUE(weapon->aiming);
    for (int i = 0; i < 30; ++i) face(sun_yaw + 180.0f);   // the overlay narrows the view once shown
    const frame_pair_t scoped = stag_ahead(600.0f, "stag_scope");
    const int scoped_width = changes(scoped.with, scoped.without).width();
    ASSERT_GT(bare_width, 0);
    EXPECT_NEAR(static_cast<double>(scoped_width) / bare_width, 4.0, 0.4)
        << "the stag is " << bare_width << " pixels wide, " << scoped_width << " through the scope";
    const ui_window_t* sights = ui_window_of(weapon->sights_window);
    ASSERT_NE(sights, nullptr);
    const frame_pair_t hairs =
        with_and_without([&](bool show) { const_cast<ui_window_t*>(sights)->visible = show; }, "cross_hairs");
    // The left post: reference x 268 to 392, y 379 to 389 (rows 118 to 121 of 240).
    const int post_left = 268 * frame_width / 1024 + 2;
    const int post_right = 392 * frame_width / 1024 - 2;
    const changes_t post = changes(hairs.with, hairs.without, post_left, 118, post_right, 122);
    EXPECT_GE(post.count, (post_right - post_left) * 2) << "pixels of the left post";
    EXPECT_LT(post.mean.sum(), 3 * 40) << "the post " << colour_text(post.mean);
}

// The front end's valley: the sky over its mountains, taken away and brought back with the world
// still, changes the top quarter of the picture above the mountains (at least 15 % of it), and
// what it shows there is blue.
TEST_F(readable_frames_test, the_front_end_has_a_sky_over_its_valley)
{
    ASSERT_NO_FATAL_FAILURE(start_level(nullptr, false));
    if (IsSkipped()) return;
    auto* env = dynamic_cast<env_processor_t*>(static_cast<entity_base_t*>(w->bridge->get(slot_environment)->data));
    ASSERT_NE(env, nullptr);
    const bool loaded = env->sky_loaded;
    const frame_pair_t pair = with_and_without([&](bool show) { env->sky_loaded = show && loaded; }, "front_end_sky");
    const changes_t sky = changes(pair.with, pair.without, 0, 0, frame_width, frame_height / 4);
    EXPECT_GE(sky.count * 100, 15L * frame_width * frame_height / 4) << sky.count << " pixels of the sky";
    EXPECT_GT(sky.mean.b, sky.mean.r + 20) << "the sky " << colour_text(sky.mean);
}

// The test range's nearest board from the bench at noon: its rings taken away (the board's
// backing shows where they were) and brought back change the board's face, and the bull is red.
TEST_F(readable_frames_test, the_range_board_shows_its_rings)
{
    ASSERT_NO_FATAL_FAILURE(start_level("map tr", true));
    if (IsSkipped()) return;
    exec("g_set_time 12");
    run_frames(2);
    static_target_t* board = nullptr;
    for (vptrlist_node_t* n = w->draw_list.first(); n && !board; n = n->next)
        board = dynamic_cast<static_target_t*>(static_cast<entity_base_t*>(static_cast<c_item_t*>(n->data)->data));
    ASSERT_NE(board, nullptr);
    psm_t* psm = board->model.model ? host->psm_get_info(board->model.model) : nullptr;
    ASSERT_NE(psm, nullptr);
    // The nearest board, 25 m ahead and to the left of the bench: its face's centre, 100 up.
    const vec3 nearest = ground_under(vec3(700.0f, 0.0f, 4370.0f)) + vec3(0.0f, 100.0f, 0.0f);
    for (int i = 0; i < 3; ++i) {
        look_at(nearest);
        run_frames(1);
    }
    std::vector<u32> rings;
    for (u32 i = 0; i < psm->part_count; ++i)
        if (psm->part_visible[i] && target_part_score(&board->model, static_cast<i32>(i)) > 0) rings.push_back(i);
    ASSERT_FALSE(rings.empty());
    const frame_pair_t pair = with_and_without(
        [&](bool show) {
            for (u32 i : rings) host->psm_part_set_visible(psm, i, show ? 1 : 0);
        },
        "range_rings");
    int cx = 0, cy = 0;
    ASSERT_TRUE(project(nearest, &cx, &cy));
    const changes_t face = changes(pair.with, pair.without, cx - 20, cy - 20, cx + 20, cy + 20);
    EXPECT_GE(face.count, 40) << "pixels of the rings";
    const rgb_t bull = pair.with.mean(cx - 1, cy - 1, cx + 2, cy + 2);
    EXPECT_GT(bull.r, bull.g + 40) << "the bull " << colour_text(bull);
}

}  // namespace
