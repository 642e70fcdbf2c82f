// Frames a player can read, drawn by the GL device offscreen (llvmpipe) from the mission the build
// ships ("start /missions/demo_stag.def") at 320 x 240: the valley's sky and ground in the morning
// and at noon, the stag through the rifle's scope, the rifle in the hunter's hands, and the
// hunter's blob shadow on the ground. Each check reads the frame's pixels, as a player's eye
// would judge them. TW_FRAME_DUMP=<folder> keeps each frame as a PNG for a look.
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "actors/actors.h"
#include "actors/equipment/weapon_base.h"
#include "actors/hunter/hunter_tables.h"
#include "ai/ai.h"
#include "module/base/cache_item.h"
#include "module/base/object_e.h"
#include "module/game_world_proc.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/platform/host/gl_frame.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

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

class readable_frames_test : public game_client_test_t {
protected:
    game_world_proc* w = nullptr;
    hunter_t* h = nullptr;

    // Boots on the shipped data with the GL device offscreen and starts the mission; skips
    // without EGL's surfaceless platform.
    void start_mission()
    {
        ASSERT_NE(host_gfx_add_gl_device(), nullptr);
        host_gl_set_output(gl_output_t::offscreen);
        ASSERT_GE(tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0), 0);
        exec("set r_device mesa");
        exec("set r_mode 320x240x32x0");
        exec("set r_fullscreen 0");
        boot();
        run_frames(2);
        if (!host_gl_open() && log_count_containing(msg_error, "[gl] EGL") > 0)
            GTEST_SKIP() << "no EGL surfaceless platform here";
        ASSERT_TRUE(host_gl_open());
        exec("set g_bullet_time 0");
        w = enter_level("start /missions/demo_stag.def");
        ASSERT_NE(w, nullptr);
        h = hunter_of(static_cast<entity_base_t*>(w->bridge->get(slot_avatar)->data));
        ASSERT_NE(h, nullptr);
    }

    // The next frames' last picture, kept under name when TW_FRAME_DUMP names a folder.
    frame_t frame_after(int frames, const char* name)
    {
        run_frames(frames);
        frame_t f;
        const u8* pixels = nullptr;
        EXPECT_TRUE(host_gl_read_frame(&pixels, &f.width, &f.height));
        if (!pixels) return f;
        f.pixels.assign(pixels, pixels + static_cast<size_t>(f.width) * f.height * 3);
        EXPECT_EQ(f.width, frame_width);
        EXPECT_EQ(f.height, frame_height);
        if (const char* folder = std::getenv("TW_FRAME_DUMP")) {
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            image.width = static_cast<png_uint_32>(f.width);
            image.height = static_cast<png_uint_32>(f.height);
            image.format = PNG_FORMAT_RGB;
            const std::string path = std::string(folder) + "/" + name + ".png";
            (void)png_image_write_to_file(&image, path.c_str(), 0, f.pixels.data(), 0, nullptr);
        }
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

    // The mission's stag.
    vec3 stag_position() const
    {
        ai_environment_t* env = ai_environment_of(w->bridge);
        const auto* stag = env && env->animal_count > 0
                               ? dynamic_cast<const object_e*>(static_cast<entity_base_t*>(env->animal_item(0)->data))
                               : nullptr;
        return stag ? stag->position : vec3();
    }
};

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

    // The rifle raised: shown against hidden, it changes at least 3 % of the lower half.
    if (!rifle()) ASSERT_NO_FATAL_FAILURE(give_rifle());
    weapon_base_t* weapon = rifle();
    ASSERT_NE(weapon, nullptr);
    weapon->raise();
    for (int i = 0; i < 120 && weapon->hand_state != hand_raised; ++i) run_frames(1);
    ASSERT_EQ(weapon->hand_state, hand_raised);
    const frame_t shown = frame_after(1, "rifle_shown");
    weapon->model_shown = false;
    const frame_t hidden = frame_after(1, "rifle_hidden");
    weapon->model_shown = true;
    long changed = 0;
    for (int y = frame_height / 2; y < frame_height; ++y)
        for (int x = 0; x < frame_width; ++x) changed += channel_distance(shown.at(x, y), hidden.at(x, y)) > 24;
    EXPECT_GE(changed * 100, 3L * frame_width * frame_height / 2) << changed << " pixels of the lower half changed";

    // The stag straight ahead through the scope: the centre ninth differs from the ring of
    // ninths around it by at least 40 (the three channels' mean differences added).
    const vec3 stag = stag_position();
    look_at(stag + vec3(0.0f, 40.0f, 0.0f));
    weapon->toggle_sights();
    for (int i = 0; i < 120 && !(weapon->aiming && weapon->hand_state == hand_raised); ++i) {
        look_at(stag + vec3(0.0f, 40.0f, 0.0f));
        run_frames(1);
    }
    ASSERT_TRUE(weapon->aiming);
    for (int i = 0; i < 30; ++i) {   // the overlay narrows the view once shown
        look_at(stag + vec3(0.0f, 40.0f, 0.0f));
        run_frames(1);
    }
    look_at(stag + vec3(0.0f, 40.0f, 0.0f));
    const frame_t scope = frame_after(1, "scope_stag");
    const int cw = frame_width / 3, ch = frame_height / 3;
    const rgb_t centre = scope.mean(cw, ch, 2 * cw, 2 * ch);
    rgb_t ring{0, 0, 0};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1) continue;
            const rgb_t m = scope.mean(i * cw, j * ch, (i + 1) * cw, (j + 1) * ch);
            ring = {ring.r + m.r, ring.g + m.g, ring.b + m.b};
        }
    ring = {ring.r / 8, ring.g / 8, ring.b / 8};
    EXPECT_GE(channel_distance(centre, ring), 40.0) << "centre " << centre.r << " " << centre.g << " " << centre.b
                                                    << ", ring " << ring.r << " " << ring.g << " " << ring.b;
}

}  // namespace
