// The paper map in the hunter's hands as a player sees it: the demo valley entered with the
// console's "map" (all the gear), drawn by the GL device offscreen at 640 x 480 at noon. The map
// is chosen on the HUD's item list with its number key and taken up with X; near the end of its
// raise, before its window covers the view, the sheet's pixels are those that go when its part is
// hidden, the world still (and the HUD's opening tips hidden, which would lie over it). The sheet's corners give where on it each of its pixels lies, and the
// hide's red mark lies once where the hide stands in the valley's map window (the level script's
// hide and "/defs/game.def"'s "map_lim"): west of the middle and a little north of it, the sheet
// showing the whole map north up.
// TW_FRAME_DUMP=<folder> keeps each frame as a PNG for a look.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/equipment/hand_item.h"
#include "module/base/cache_item.h"
#include "module/game_world_proc.h"
#include "platform/host/input.h"
#include "testkit/screen_kit.h"
#include "tests/support/gl_level.h"
#include "tests/support/map_picture.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_view.h"
#include "tolv/ui_window.h"
#include "ui/ingame/ghudhdl.h"
#include "ui/ingame/ingame.h"

namespace {

constexpr i32 key_one = 2;         // the number key 1; 2 to 8 follow it
constexpr i32 key_item_use = 45;   // X: takes the item chosen up, and puts it away
constexpr int raise_frames = 45;   // frames into the map's one-second raise: the sheet nearly in place
constexpr float place_slack = 0.05f;   // of the sheet's width or depth the mark may lie off its place

struct frame_t {
    std::vector<u8> pixels;   // 3 bytes a pixel, the top row first
    int width = 0, height = 0;
    const u8* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 3]; }
};

// A point of the frame, pixels from the top-left corner.
using point_t = std::array<double, 2>;

// The projective map of the unit square onto a quadrilateral (corners in the order (0, 0),
// (1, 0), (1, 1), (0, 1)) and back: where on a flat sheet seen in perspective a pixel lies.
class sheet_map_t {
public:
    explicit sheet_map_t(const point_t c[4])
    {
        const double dx1 = c[1][0] - c[2][0], dx2 = c[3][0] - c[2][0], dy1 = c[1][1] - c[2][1], dy2 = c[3][1] - c[2][1];
        const double sx = c[0][0] - c[1][0] + c[2][0] - c[3][0], sy = c[0][1] - c[1][1] + c[2][1] - c[3][1];
        const double d = dx1 * dy2 - dx2 * dy1;
        const double g = (sx * dy2 - dx2 * sy) / d, h = (dx1 * sy - sx * dy1) / d;
        // x = (a u + b v + c) / (g u + h v + 1), y = (d u + e v + f) / (g u + h v + 1).
        m = {c[1][0] - c[0][0] + g * c[1][0], c[3][0] - c[0][0] + h * c[3][0], c[0][0],
             c[1][1] - c[0][1] + g * c[1][1], c[3][1] - c[0][1] + h * c[3][1], c[0][1], g, h, 1.0};
    }
    // The (u, v) of a pixel of the frame.
    void on_sheet(const point_t& p, double* u, double* v) const
    {
        // The inverse is the adjugate of the 3 x 3 matrix, up to scale.
        const auto& a = m;
        const double i00 = a[4] * a[8] - a[5] * a[7], i01 = a[2] * a[7] - a[1] * a[8], i02 = a[1] * a[5] - a[2] * a[4];
        const double i10 = a[5] * a[6] - a[3] * a[8], i11 = a[0] * a[8] - a[2] * a[6], i12 = a[2] * a[3] - a[0] * a[5];
        const double i20 = a[3] * a[7] - a[4] * a[6], i21 = a[1] * a[6] - a[0] * a[7], i22 = a[0] * a[4] - a[1] * a[3];
        const double w = i20 * p[0] + i21 * p[1] + i22;
        *u = (i00 * p[0] + i01 * p[1] + i02) / w;
        *v = (i10 * p[0] + i11 * p[1] + i12) / w;
    }

private:
    std::array<double, 9> m{};
};

class map_sheet_frames_t : public gl_level_test_t {
protected:
    frame_t frame(const std::string& name)
    {
        frame_t f;
        EXPECT_TRUE(read_gl_frame(1, name, &f.pixels, &f.width, &f.height));
        return f;
    }

    void tap(i32 key)
    {
        EXPECT_TRUE(host_input_press(key, 1.0f));
        run_frames(1);
        EXPECT_TRUE(host_input_press(key, 0.0f));
        run_frames(1);
    }

    // The hunter's map among his items; null when he has none.
    hand_item_t* map_item(hunter_t* h) const
    {
        for (i32 i = 0; i < h->item_count; ++i) {
            auto* item = dynamic_cast<hand_item_t*>(static_cast<entity_base_t*>(h->items[i]->data));
            if (item && std::string(item->def_name) == "map") return item;
        }
        return nullptr;
    }
};

// The pixels two frames tell apart (a channel distance above 24).
std::vector<u8> difference(const frame_t& a, const frame_t& b)
{
    std::vector<u8> set(static_cast<size_t>(a.width) * a.height, 0);
    if (a.pixels.size() != b.pixels.size()) return set;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const u8 *p = a.at(x, y), *q = b.at(x, y);
            set[static_cast<size_t>(y) * a.width + x] = std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24;
        }
    return set;
}

// The corners of the sheet in the frame: its far and near edges lie along rows (the sheet is
// tipped towards the eyes about the view's x axis), its left and right edges are the lines
// fitted to the outermost pixels of the rows in its top and bottom fifths, which the hands
// holding its sides leave clear. False when the sheet is too small to measure.
bool sheet_corners(const std::vector<u8>& sheet, int width, int height, point_t corners[4])
{
    std::vector<int> rows, lefts, rights;
    for (int y = 0; y < height; ++y) {
        int lo = width, hi = -1, count = 0;
        for (int x = 0; x < width; ++x)
            if (sheet[static_cast<size_t>(y) * width + x]) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
                ++count;
            }
        if (count < 8) continue;
        rows.push_back(y);
        lefts.push_back(lo);
        rights.push_back(hi + 1);
    }
    if (rows.size() < 20) return false;
    const double top = rows.front(), bottom = rows.back() + 1;
    const auto fit = [&](const std::vector<int>& edge, double* at_top, double* at_bottom) {
        double sy = 0, sx = 0, syy = 0, sxy = 0, n = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            const double t = (rows[i] - top) / (bottom - top);
            if (t > 0.2 && t < 0.8) continue;
            const double y = rows[i] + 0.5;
            sy += y;
            sx += edge[i];
            syy += y * y;
            sxy += y * edge[i];
            ++n;
        }
        const double slope = (n * sxy - sy * sx) / (n * syy - sy * sy), at = (sx - slope * sy) / n;
        *at_top = at + slope * top;
        *at_bottom = at + slope * bottom;
    };
    double left_top = 0, left_bottom = 0, right_top = 0, right_bottom = 0;
    fit(lefts, &left_top, &left_bottom);
    fit(rights, &right_top, &right_bottom);
    corners[0] = {left_top, top};
    corners[1] = {right_top, top};
    corners[2] = {right_bottom, bottom};
    corners[3] = {left_bottom, bottom};
    return true;
}

TEST_F(map_sheet_frames_t, the_map_taken_up_shows_the_whole_valley_north_up_with_the_hide_west_of_the_middle)
{
    game_world_proc* w = open_gl_level("640x480x32x0", "map demo_hunt");
    if (skipped_no_egl) GTEST_SKIP() << "no EGL surfaceless platform here";
    ASSERT_NE(w, nullptr);
    run_frames(30);   // the fade in from black
    exec("g_set_time 12");
    run_frames(2);
    hunter_t* h = hunter_of(static_cast<entity_base_t*>(w->bridge->get(slot_avatar)->data));
    ASSERT_NE(h, nullptr);
    hand_item_t* map = map_item(h);
    ASSERT_NE(map, nullptr) << "the map among the hunter's gear";

    // The map chosen with its number key and taken up with X.
    ui_window_t* hud = ui_window_of(ui_wget("game", "hud"));
    ASSERT_NE(hud, nullptr);
    const std::vector<std::string> rows = screen_rows(hud, ghud_item_list_view);
    i32 map_row = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string row = rows[i];
        for (char& c : row) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (row.find("map") != std::string::npos) map_row = static_cast<i32>(i);
    }
    ASSERT_GE(map_row, 0) << "no map on the HUD's item list";
    tap(key_one + map_row);
    run_frames(10);
    tap(key_item_use);
    for (int i = 0; i < 60 && map->hand_state != hand_changing; ++i) run_frames(1);
    ASSERT_EQ(map->hand_state, hand_changing) << "the map is not being taken up";
    run_frames(raise_frames);
    ASSERT_EQ(map->hand_state, hand_changing) << "the raise is over before the sheet is looked at";

    // The sheet's pixels: the frame with its part, and without it. The HUD's tips, which fade
    // out over the first seconds of a hunt and would lie over the sheet's middle, are hidden.
    for (u32 id = ghud_tip_view; id < ghud_tip_box_view + 2; ++id)
        if (ui_view_t* tip = hud->find_view(id)) tip->show(false);
    psm_t* psm = map->arms ? static_cast<pba_inst_t*>(map->arms->data)->psm() : nullptr;
    const i32 part = psm ? host->psm_part_find(psm, "map_part") : -1;
    ASSERT_GE(part, 0) << "no sheet \"map_part\" on the map's arms";
    w->freeze(true);
    const frame_t with = frame("map_sheet_with");
    host->psm_part_set_visible(psm, static_cast<u32>(part), 0);
    const frame_t without = frame("map_sheet_without");
    host->psm_part_set_visible(psm, static_cast<u32>(part), 1);
    w->freeze(false);
    const std::vector<u8> sheet = difference(with, without);
    point_t corners[4];
    ASSERT_TRUE(sheet_corners(sheet, with.width, with.height, corners)) << "the sheet is not seen";
    const sheet_map_t on_sheet(corners);

    // The hide's red mark: where the sheet shows it, against where the hide stands on the map.
    double su = 0, sv = 0;
    std::vector<std::array<double, 2>> marks;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            const u8* p = with.at(x, y);
            if (!sheet[static_cast<size_t>(y) * with.width + x] || p[0] < 90 || p[0] < 2 * p[1] || p[0] < 2 * p[2]) continue;
            double u = 0, v = 0;
            on_sheet.on_sheet({x + 0.5, y + 0.5}, &u, &v);
            marks.push_back({u, v});
            su += u;
            sv += v;
        }
    ASSERT_GE(marks.size(), 6u) << "no red mark on the sheet";
    su /= static_cast<double>(marks.size());
    sv /= static_cast<double>(marks.size());
    vec3 hide;
    ASSERT_TRUE(map_demo_hide(&hide));
    res_lock_t game("/defs/game.def", 0xa00);
    const auto* pool = game.get<def_pool_t>();
    const def_obj_t* area = pool ? pool->find("map_areas.demo_hunt") : nullptr;
    f32 lim[4];
    ASSERT_TRUE(area && area->get_rect("map_lim", lim));
    const double hide_u = (hide.x - lim[0]) / (lim[1] - lim[0]), hide_v = (hide.z - lim[3]) / (lim[2] - lim[3]);
    std::printf("the hide's mark: %zu pixels at (%.3f, %.3f) of the sheet; the hide at (%.3f, %.3f) of the map\n", marks.size(), su,
                sv, hide_u, hide_v);
    EXPECT_NEAR(su, hide_u, place_slack) << "the hide's mark across the sheet (0 its west edge)";
    EXPECT_NEAR(sv, hide_v, place_slack) << "the hide's mark down the sheet (0 its north edge, the far one)";
    for (const auto& m : marks) {
        EXPECT_LT(std::hypot(m[0] - su, m[1] - sv), 0.08) << "red at (" << m[0] << ", " << m[1] << ") away from the mark";
        if (HasFailure()) break;
    }
}

}  // namespace
