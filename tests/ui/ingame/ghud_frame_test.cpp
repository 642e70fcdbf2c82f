// The HUD as a player sees it: the demo mission drawn by the GL device offscreen (llvmpipe) at
// 640 x 480, read from the frame's pixels. The compass's red needle must point where north lies
// from the hunter's view, north being the way the free hunt's glimpse calls north, and the wind
// arrow where the wind blows, both worked out from the camera and the environment's wind, not
// from the HUD; the tip's text must stand out from its box over the sunlit ground at noon, and a
// line with nothing to say must leave the world as it is.
// TW_FRAME_DUMP=<folder> keeps each frame as a PNG for a look.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "environment/weather/env_processor.h"
#include "tests/support/gl_level.h"
#include "tolv/ui_window.h"

namespace {

constexpr int frame_width = 640;
constexpr int frame_height = 480;
constexpr f32 frame_scale = frame_width / 1024.0f;   // pixels per unit of the reference screen

// The dials' middles on the reference screen (y up), as "/ui/ghud.esc" places views 630 and 620.
constexpr f32 compass_x = (922 + 1014) / 2.0f, compass_y = (758 + 666) / 2.0f;
constexpr f32 wind_x = (830 + 912) / 2.0f, wind_y = (758 + 676) / 2.0f;
constexpr f32 dial_radius = 30.0f;   // reference units the pictures reach from their middles

struct frame_t {
    std::vector<u8> pixels;   // 3 bytes a pixel, the top row first
    int width = 0;
    int height = 0;
};

// Where the pixels that pass the test lie, on average, from a dial's middle: x right, y up, in
// pixels; count says how many passed.
struct spot_t {
    f32 x = 0.0f, y = 0.0f;
    int count = 0;
};

template <class Test>
spot_t centroid(const frame_t& f, f32 ref_x, f32 ref_y, Test passes)
{
    const f32 cx = ref_x * frame_scale;
    const f32 cy = (768.0f - ref_y) * frame_scale;   // rows from the top
    const f32 r = dial_radius * frame_scale;
    spot_t s;
    for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
        for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x) {
            if (x < 0 || y < 0 || x >= f.width || y >= f.height) continue;
            const f32 dx = static_cast<f32>(x) + 0.5f - cx, dy = cy - (static_cast<f32>(y) + 0.5f);
            if (dx * dx + dy * dy > r * r) continue;
            const u8* p = &f.pixels[(static_cast<size_t>(y) * f.width + x) * 3];
            if (!passes(p[0], p[1], p[2])) continue;
            s.x += dx;
            s.y += dy;
            ++s.count;
        }
    if (s.count > 0) {
        s.x /= static_cast<f32>(s.count);
        s.y /= static_cast<f32>(s.count);
    }
    return s;
}

// The angle in degrees from a to b, both screen directions (x right, y up), in (-180, 180].
f32 angle_between(f32 ax, f32 ay, f32 bx, f32 by)
{
    f32 d = (std::atan2(by, bx) - std::atan2(ay, ax)) * 180.0f / 3.14159265f;
    while (d > 180.0f) d -= 360.0f;
    while (d <= -180.0f) d += 360.0f;
    return d;
}

class ghud_frame_t : public gl_level_test_t {
protected:
    game_world_proc* w = nullptr;
    hunter_t* h = nullptr;
    env_processor_t* env = nullptr;

    void start_mission()
    {
        w = open_gl_level("640x480x32x0", "start /missions/demo_stag.def");
        if (skipped_no_egl) GTEST_SKIP() << "no EGL surfaceless platform here";
        ASSERT_NE(w, nullptr);
        h = hunter_of(static_cast<entity_base_t*>(w->bridge->get(slot_avatar)->data));
        env = dynamic_cast<env_processor_t*>(static_cast<entity_base_t*>(w->bridge->get(slot_environment)->data));
        ASSERT_NE(h, nullptr);
        ASSERT_NE(env, nullptr);
        run_frames(30);   // the fade in from black once the level is ready (0.3 s)
    }

    frame_t frame_after(int frames, const std::string& name)
    {
        frame_t f;
        EXPECT_TRUE(read_gl_frame(frames, name, &f.pixels, &f.width, &f.height));
        return f;
    }

    // A world direction as the last frame's camera shows it across the ground: x to the view's
    // right, y ahead.
    void on_screen(const vec3& direction, f32* x, f32* y) const
    {
        const vec3 c = h->last_camera.rotation.conjugate().rotate(direction);
        *x = c.x;
        *y = -c.z;
    }
};

// The relative luminance of an sRGB colour (WCAG 2).
double luminance(const u8* p)
{
    const auto linear = [](u8 c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(p[0]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[2]);
}

// The mean colour's channel sum of a box of the reference screen (y up) in a frame.
double mean_sum(const frame_t& f, f32 left, f32 right, f32 top, f32 bottom)
{
    double sum = 0.0;
    long n = 0;
    for (int y = static_cast<int>((768.0f - top) * frame_scale) + 1; y < static_cast<int>((768.0f - bottom) * frame_scale) - 1; ++y)
        for (int x = static_cast<int>(left * frame_scale) + 1; x < static_cast<int>(right * frame_scale) - 1; ++x, ++n) {
            const u8* p = &f.pixels[(static_cast<size_t>(y) * f.width + x) * 3];
            sum += p[0] + p[1] + p[2];
        }
    return n ? sum / static_cast<double>(n) : 0.0;
}

// At noon, with the hunter looking down at the sunlit ground in four directions, the weapon's tip
// (view 800, shown as the hunt begins) is white text whose contrast with its box, where the box
// lies over the brightest ground, is at least 4.5 to 1.
TEST_F(ghud_frame_t, the_tip_reads_on_its_box_over_sunlit_ground_at_noon)
{
    start_mission();
    exec("g_set_time 12");
    run_frames(5);
    // View 800 spans 212 to 812 across and 230 to 260 up: its box's rows at the top and the
    // bottom edge hold no glyph, the rows between the text.
    const int x0 = static_cast<int>(214 * frame_scale), x1 = static_cast<int>(810 * frame_scale);
    const int top = static_cast<int>((768 - 259) * frame_scale), bottom = static_cast<int>((768 - 231) * frame_scale);
    double text_lum = 1.0, box_lum = 0.0;
    int text_pixels = 0;
    for (const f32 yaw : {0.0f, 90.0f, 180.0f, 270.0f}) {
        h->angles = vec3(-45.0f, yaw, 0.0f);
        const frame_t f = frame_after(3, "hud_tip_noon_" + std::to_string(static_cast<int>(yaw)));
        ASSERT_EQ(f.width, frame_width);
        for (int y = top; y <= bottom; ++y)
            for (int x = x0; x <= x1; ++x) {
                const u8* p = &f.pixels[(static_cast<size_t>(y) * f.width + x) * 3];
                const bool edge_row = y <= top + 1 || y >= bottom - 1;
                if (edge_row) box_lum = std::max(box_lum, luminance(p));
                else if (p[0] >= 230 && p[1] >= 230 && p[2] >= 230) {
                    text_lum = std::min(text_lum, luminance(p));
                    ++text_pixels;
                }
            }
    }
    ASSERT_GT(text_pixels, 40) << "the tip's text is drawn in white";
    EXPECT_GE((text_lum + 0.05) / (box_lum + 0.05), 4.5) << "text " << text_lum << ", box " << box_lum;
}

// The message line (view 60) with no message and the empty view 30 draw no box: the world shows
// through their places exactly as with the HUD hidden.
TEST_F(ghud_frame_t, lines_with_nothing_to_say_draw_no_box)
{
    start_mission();
    h->angles = vec3(-30.0f, 0.0f, 0.0f);
    const frame_t with = frame_after(3, "hud_empty_lines_with");
    c_item_t* hud = ui_wget("game", "hud");
    ASSERT_NE(hud, nullptr);
    ASSERT_TRUE(ui_whide(hud));
    const frame_t without = frame_after(1, "hud_empty_lines_without");
    ASSERT_TRUE(ui_wshow(hud, 0));
    ASSERT_EQ(with.width, frame_width);
    ASSERT_EQ(without.width, frame_width);
    const struct { const char* name; f32 left, right, top, bottom; } places[] = {
        {"message_line_60", 290, 734, 144, 84},
        {"view_30", 10, 280, 110, 85},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        EXPECT_NEAR(mean_sum(with, place.left, place.right, place.top, place.bottom),
                    mean_sum(without, place.left, place.right, place.top, place.bottom), 12.0);
    }
}

// The world's direction whose heading the glimpse names with the word: of the four ways along
// the ground's axes, the one the game calls so.
vec3 named_direction(const char* word)
{
    for (const vec3& d : {vec3(0.0f, 0.0f, -1.0f), vec3(-1.0f, 0.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f), vec3(1.0f, 0.0f, 0.0f)})
        if (std::string(hunter_compass(cartes_2_ypr(d).y)) == word) return d;
    ADD_FAILURE() << "the glimpse names no axis " << word;
    return vec3();
}

// Facing each of the four ways the glimpse names, the compass's red needle points north (the way
// the glimpse calls north) as the view shows it, within 25 degrees: ahead facing north, behind
// facing what the glimpse calls south, to the right facing west; and with two more headings and
// winds the wind arrow's head points where the wind blows.
TEST_F(ghud_frame_t, the_compass_points_north_and_the_arrow_down_the_wind)
{
    start_mission();
    run_frames(20);
    struct row_t {
        const char* name;
        const char* facing;   // the glimpse's word for the way the hunter faces, or null
        f32 yaw;              // else the hunter's heading, degrees about +y
        f32 wind_yaw;         // the wind's heading, the same way
    };
    const row_t rows[] = {
        {"facing_north_wind_yaw_0", "@@g_ht_north@@", 0.0f, 0.0f},
        {"facing_west_wind_yaw_0", "@@g_ht_west@@", 0.0f, 0.0f},
        {"facing_south_wind_yaw_135", "@@g_ht_south@@", 0.0f, 135.0f},
        {"facing_east_wind_yaw_minus_60", "@@g_ht_east@@", 0.0f, -60.0f},
        {"facing_yaw_45_wind_yaw_90", nullptr, 45.0f, 90.0f},
        {"facing_yaw_minus_120_wind_yaw_minus_60", nullptr, -120.0f, -60.0f},
    };
    const vec3 north = named_direction("@@g_ht_north@@");
    const auto red = [](u8 r, u8 g, u8 b) { return r > 150 && g < 100 && b < 100; };
    const auto pale = [](u8 r, u8 g, u8 b) { return r > 170 && g > 190 && b > 200; };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        const f32 yaw = row.facing ? cartes_2_ypr(named_direction(row.facing)).y : row.yaw;
        h->angles = vec3(0.0f, yaw, 0.0f);
        env->base_wind_yaw = env->wind_yaw = env->wind_target_yaw = row.wind_yaw;
        const frame_t f = frame_after(3, std::string("hud_dials_") + row.name);
        ASSERT_EQ(f.width, frame_width);
        ASSERT_EQ(f.height, frame_height);

        f32 north_x = 0.0f, north_y = 0.0f, wind_dx = 0.0f, wind_dy = 0.0f;
        on_screen(north, &north_x, &north_y);
        on_screen(env->wind_dir, &wind_dx, &wind_dy);

        const spot_t needle = centroid(f, compass_x, compass_y, red);
        ASSERT_GT(needle.count, 8) << "the compass's needle is drawn";
        EXPECT_LT(std::fabs(angle_between(north_x, north_y, needle.x, needle.y)), 25.0f)
            << "needle (" << needle.x << ", " << needle.y << "), north (" << north_x << ", " << north_y << ")";
        // Facing what the glimpse calls south, north lies behind: the needle points down.
        if (row.facing && std::string(row.facing) == "@@g_ht_south@@") {
            EXPECT_LT(needle.y, -std::fabs(needle.x)) << "needle (" << needle.x << ", " << needle.y << ")";
        }

        const spot_t arrow = centroid(f, wind_x, wind_y, pale);
        ASSERT_GT(arrow.count, 30) << "the wind arrow is drawn";
        EXPECT_LT(std::fabs(angle_between(wind_dx, wind_dy, arrow.x, arrow.y)), 25.0f)
            << "arrow (" << arrow.x << ", " << arrow.y << "), wind (" << wind_dx << ", " << wind_dy << ")";
    }
}

}  // namespace
