// The weapons in the hunter's hands as a player sees them: the demo mission drawn by the GL device
// offscreen (llvmpipe) at 4:3 (800 x 600) and 5:4 (1280 x 1024), the raised rifle and the raised
// bow each shown and hidden with the world still. Each covers a small share of the frame, low and
// to the right, and leaves a circle round the cross hairs clear; the rifle's barrel and stock are
// lit in grades across their width, as round and shaped wood and steel are, not one flat value a
// face, and the barrel shades smoothly round, not face by face. At 4:3 each weapon is then played
// by a player's keys, and every behaviour moves it in the view away from its rest pose: the
// rifle's kick, bolt, reload, lower and raise, the bow's draw, loose, raise again, lower and
// raise. An arrow loosed by the left button, the bow put away and raised again keep the circle
// round the cross hairs clear at every frame. The grunt call and the map, used after the weapons,
// show the hunter's hands low in the view, the call in them, and the map's hands the paper map
// and no call.
// TW_FRAME_DUMP=<folder> keeps each frame as a PNG for a look.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/equipment/hand_item.h"
#include "actors/equipment/weapon_base.h"
#include "module/base/cache_item.h"
#include "module/game_world_proc.h"
#include "platform/host/host.h"
#include "platform/host/input.h"
#include "tests/support/gl_level.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

struct frame_t {
    std::vector<u8> pixels;   // 3 bytes a pixel, the top row first
    int width = 0;
    int height = 0;

    const u8* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 3]; }
    // Brightness of a pixel: the channels' sum.
    int sum(int x, int y) const
    {
        const u8* p = at(x, y);
        return p[0] + p[1] + p[2];
    }
};

// The pixels two frames of the same size tell apart (a channel distance above 24): the subject
// that was taken away between them.
struct mask_t {
    int width = 0, height = 0;
    std::vector<u8> set;
    long count = 0;
    double mean_x = 0.0, mean_y = 0.0;

    bool has(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && set[static_cast<size_t>(y) * width + x]; }
};

mask_t difference(const frame_t& a, const frame_t& b)
{
    mask_t m;
    m.width = a.width;
    m.height = a.height;
    m.set.assign(static_cast<size_t>(a.width) * a.height, 0);
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return m;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const u8 *p = a.at(x, y), *q = b.at(x, y);
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) <= 24) continue;
            m.set[static_cast<size_t>(y) * a.width + x] = 1;
            ++m.count;
            m.mean_x += x;
            m.mean_y += y;
        }
    if (m.count) {
        m.mean_x /= static_cast<double>(m.count);
        m.mean_y /= static_cast<double>(m.count);
    }
    return m;
}

// Pixels of the mask inside the circle round the frame's centre a fifth of its height across.
long inside_centre(const mask_t& m)
{
    const double r = m.height / 10.0, cx = m.width / 2.0, cy = m.height / 2.0;
    long n = 0;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            n += m.has(x, y) && (x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r;
    return n;
}

// How far a picture of the weapon stands from another: the share of the pixels either covers
// that only one of them does (0 the same pixels, 1 none shared).
double moved(const mask_t& now, const mask_t& rest)
{
    long either = 0, one = 0;
    for (int y = 0; y < now.height; ++y)
        for (int x = 0; x < now.width; ++x) {
            either += now.has(x, y) || rest.has(x, y);
            one += now.has(x, y) != rest.has(x, y);
        }
    return either ? static_cast<double>(one) / static_cast<double>(either) : 0.0;
}

// A moment of a behaviour that a key starts, and what the behaviour moves of the weapon then.
struct moment_t {
    const char* name;
    f32 seconds;          // after the key's press
    const char* moves;    // what the behaviour moves then
};

// The long axis of a part's picture (the mask's principal axis) through the middle of its pixels,
// and how far they reach along it either way.
struct axis_t {
    double x = 0.0, y = 0.0;     // the middle, pixels
    double ax = 1.0, ay = 0.0;   // along the axis
    double nx = 0.0, ny = 1.0;   // across it
    double lo = 0.0, hi = 0.0;   // the pixels' reach along it from the middle
};

axis_t long_axis(const mask_t& m)
{
    axis_t a;
    a.x = m.mean_x;
    a.y = m.mean_y;
    double sxx = 0, syy = 0, sxy = 0;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            if (m.has(x, y)) {
                const double dx = x - m.mean_x, dy = y - m.mean_y;
                sxx += dx * dx;
                syy += dy * dy;
                sxy += dx * dy;
            }
    const double angle = 0.5 * std::atan2(2.0 * sxy, sxx - syy);
    a.ax = std::cos(angle);
    a.ay = std::sin(angle);
    a.nx = -a.ay;
    a.ny = a.ax;
    a.lo = 1e9;
    a.hi = -1e9;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            if (m.has(x, y)) {
                const double t = (x - a.x) * a.ax + (y - a.y) * a.ay;
                a.lo = std::min(a.lo, t);
                a.hi = std::max(a.hi, t);
            }
    return a;
}

// How a part's picture is lit across its width: along 24 lines square to its long axis through
// the middle two thirds of its length, the brightness of the pixels the part covers. A line is
// graded when its brightness spans at least 24 and no single step between neighbours makes more
// than half that span (a face of one normal shows flat runs with a jump at each edge). The share
// of graded lines among those crossing at least 5 pixels.
struct grading_t {
    int lines = 0;
    int graded = 0;
};

grading_t grading_across(const mask_t& m, const frame_t& f)
{
    grading_t g;
    if (m.count < 20) return g;
    const axis_t a = long_axis(m);
    for (int i = 0; i < 24; ++i) {
        const double t = a.lo + (a.hi - a.lo) * (1.0 / 6.0 + (2.0 / 3.0) * i / 23.0);
        // The longest run of the part's pixels along the line.
        std::vector<int> run, best;
        for (int s = -m.height; s <= m.height; ++s) {
            const int x = static_cast<int>(std::lround(a.x + t * a.ax + s * a.nx));
            const int y = static_cast<int>(std::lround(a.y + t * a.ay + s * a.ny));
            if (m.has(x, y)) {
                run.push_back(f.sum(x, y));
            } else {
                if (run.size() > best.size()) best = run;
                run.clear();
            }
        }
        if (run.size() > best.size()) best = run;
        if (best.size() < 5) continue;
        // The edge pixels mix with what lies behind: the run's inner pixels only.
        const std::vector<int> inner(best.begin() + 1, best.end() - 1);
        const auto [mn, mx] = std::minmax_element(inner.begin(), inner.end());
        int step = 0;
        for (size_t k = 1; k < inner.size(); ++k) step = std::max(step, std::abs(inner[k] - inner[k - 1]));
        ++g.lines;
        const int span = *mx - *mn;
        g.graded += span >= 24 && step * 2 <= span;
    }
    return g;
}

// How a round part is lit across its width, averaged along it: each pixel of the middle two
// thirds of its length placed by its distance from the long axis between the part's edges in its
// slab (the pixels within 2 of it along the axis), in 24 columns over the inner 85 % of the width
// (the edge pixels mix with what lies behind); each column's mean brightness. Along the part the
// texture's grain averages out and what stays is the light across it: a smoothly lit round part
// rises and falls a little from column to column, one of flat faces stands flat on each face and
// steps at its edges.
struct profile_t {
    std::vector<double> columns;
    double span = 0.0;   // the brightest column less the darkest
    double step = 0.0;   // the greatest step between neighbouring columns
};

profile_t profile_across(const mask_t& m, const frame_t& f)
{
    constexpr int columns = 24;
    constexpr double inner = 0.85;   // of the half width either side of the middle
    profile_t p;
    if (m.count < 20) return p;
    const axis_t a = long_axis(m);
    const double from = a.lo + (a.hi - a.lo) / 6.0, to = a.hi - (a.hi - a.lo) / 6.0;
    const auto slabs = static_cast<size_t>(std::ceil((to - from) / 2.0)) + 1;
    std::vector<double> near(slabs, 1e9), far(slabs, -1e9), sum(columns, 0.0);
    std::vector<long> count(columns, 0);
    // Pass 0 finds each slab's edges, pass 1 puts its pixels in their columns.
    for (int pass = 0; pass < 2; ++pass)
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x) {
                if (!m.has(x, y)) continue;
                const double t = (x - a.x) * a.ax + (y - a.y) * a.ay, d = (x - a.x) * a.nx + (y - a.y) * a.ny;
                if (t < from || t > to) continue;
                const auto slab = static_cast<size_t>((t - from) / 2.0);
                if (pass == 0) {
                    near[slab] = std::min(near[slab], d);
                    far[slab] = std::max(far[slab], d);
                    continue;
                }
                const double half = (far[slab] - near[slab]) / 2.0;
                if (half < 3.0) continue;
                const double u = (d - (near[slab] + far[slab]) / 2.0) / half;
                if (std::fabs(u) >= inner) continue;
                const auto c = static_cast<size_t>((u + inner) / (2.0 * inner) * columns);
                sum[c] += f.sum(x, y);
                ++count[c];
            }
    for (int c = 0; c < columns; ++c) p.columns.push_back(count[c] ? sum[c] / count[c] : 0.0);
    const auto [mn, mx] = std::minmax_element(p.columns.begin(), p.columns.end());
    p.span = *mx - *mn;
    for (int c = 1; c < columns; ++c) p.step = std::max(p.step, std::fabs(p.columns[c] - p.columns[c - 1]));
    return p;
}

class weapon_view_frames_t : public gl_level_test_t {
protected:
    game_world_proc* w = nullptr;
    hunter_t* h = nullptr;

    // The demo mission at noon in a video mode; skips without EGL's surfaceless platform.
    void start_mission(const char* mode)
    {
        w = open_gl_level(mode, "start /missions/demo_stag.def");
        if (skipped_no_egl) GTEST_SKIP() << "no EGL surfaceless platform here";
        ASSERT_NE(w, nullptr);
        run_frames(30);   // the fade in from black once the level is ready (0.3 s)
        h = hunter_of(static_cast<entity_base_t*>(w->bridge->get(slot_avatar)->data));
        ASSERT_NE(h, nullptr);
        exec("g_set_time 12");
        run_frames(2);
    }

    // Puts an entry of the equipment file in the profile's gear, as the mission's screens would.
    bool add_gear(const char* name)
    {
        pprofile_t* profile = game_get_profile();
        EXPECT_NE(profile, nullptr);
        if (!profile) return false;
        if (profile->gear.find(name)) return true;
        res_lock_t file("/defs/equipment.def", 0xa00);
        const def_pool_t* pool = file.get<def_pool_t>();
        const def_obj_t* entry = pool ? pool->find(name) : nullptr;
        def_obj_t* copy = entry ? def_pool_t::new_object(name) : nullptr;
        EXPECT_NE(copy, nullptr) << name;
        return copy && copy->clone(entry) && profile->gear.add_object(copy);
    }

    weapon_base_t* weapon() const { return h->weapon ? weapon_base_of(static_cast<entity_base_t*>(h->weapon->data)) : nullptr; }

    // Puts a weapon of the equipment file in the profile's gear, as the mission's gear screen
    // would, takes it in hand and raises it; the weapon, raised, or null.
    weapon_base_t* raise(const char* name)
    {
        if (!add_gear(name)) return nullptr;
        h->change_weapon(name, 0);
        run_frames(1);
        weapon_base_t* weapon = this->weapon();
        EXPECT_NE(weapon, nullptr) << name;
        if (!weapon) return nullptr;
        weapon->raise();
        for (int i = 0; i < 120 && weapon->hand_state != hand_raised; ++i) run_frames(1);
        EXPECT_EQ(weapon->hand_state, hand_raised) << name;
        run_frames(2);
        return weapon->hand_state == hand_raised ? weapon : nullptr;
    }

    frame_t frame(const std::string& name)
    {
        frame_t f;
        EXPECT_TRUE(read_gl_frame(1, name, &f.pixels, &f.width, &f.height));
        return f;
    }

    // The weapon's pixels: the frame with it, and without what hide(true) takes away, the world
    // still between them.
    mask_t taken_away(const std::function<void(bool)>& hide, const std::string& name, frame_t* with)
    {
        w->freeze(true);
        *with = frame(name + "_with");
        hide(true);
        const frame_t without = frame(name + "_without");
        hide(false);
        w->freeze(false);
        return difference(*with, without);
    }

    // The raised weapon covers 1 to 12 % of the frame, lies low and to the right of the centre,
    // and nothing of it falls inside the circle round the cross hairs.
    void expect_low_right_and_clear(weapon_base_t* weapon, const char* name, const std::string& mode)
    {
        frame_t with;
        const mask_t m = taken_away([&](bool hide) { weapon->model_shown = !hide; }, std::string(name) + "_" + mode, &with);
        const double share = static_cast<double>(m.count) / (static_cast<double>(m.width) * m.height);
        EXPECT_LE(share, 0.12) << name << " at " << mode;
        EXPECT_GE(share, 0.01) << name << " at " << mode << ": is it drawn at all?";
        EXPECT_GT(m.mean_x, m.width * 0.55) << name << " at " << mode;
        EXPECT_GT(m.mean_y, m.height * 0.55) << name << " at " << mode;
        EXPECT_EQ(inside_centre(m), 0) << name << " at " << mode << ": pixels round the cross hairs";
    }

    // Looking north over the valley, the rifle raised and checked (and whatever else is to be
    // seen of it while it is up), lowered, then the bow raised and checked (and the same).
    void expect_both_low_right_and_clear(const std::string& mode, const std::function<void(weapon_base_t*)>& with_rifle = {},
                                         const std::function<void(weapon_base_t*)>& with_bow = {})
    {
        h->angles = vec3(0.0f, 0.0f, 0.0f);
        run_frames(2);
        weapon_base_t* rifle = raise("30-06_bolt");
        ASSERT_NE(rifle, nullptr);
        ASSERT_NO_FATAL_FAILURE(expect_low_right_and_clear(rifle, "30-06_bolt", mode));
        if (with_rifle) { ASSERT_NO_FATAL_FAILURE(with_rifle(rifle)); }
        rifle->lower_weapon(true);
        for (int i = 0; i < 120 && rifle->hand_state != hand_stowed; ++i) run_frames(1);
        weapon_base_t* bow = raise("recurve");
        ASSERT_NE(bow, nullptr);
        ASSERT_NO_FATAL_FAILURE(expect_low_right_and_clear(bow, "recurve", mode));
        if (with_bow) { ASSERT_NO_FATAL_FAILURE(with_bow(bow)); }
    }

    // A loose by the left button and all that follows it until the bow stands raised again (the
    // draw's end, the bow put away and raised with the next arrow nocked): at every frame of it
    // nothing of the bow falls inside the circle round the cross hairs. Each frame is read with
    // the bow and without it, the world still between the two. The frames come at 20 a second,
    // as on a slow machine, so that the two seconds of it cost few frames; each moves the bow
    // less than the circle is wide.
    void expect_loose_clear_of_the_cross_hairs(weapon_base_t* bow, const std::string& mode)
    {
        constexpr f32 frame_time = 1.0f / 20.0f;
        host_time_use_fixed(frame_time);
        exec("in_press MOUSE1");
        run_frames(1);
        exec("in_release MOUSE1");
        ASSERT_NE(bow->hand_state, hand_raised) << "the click loosed nothing";
        long worst = 0;
        int worst_frame = -1, frames = 0;
        for (; frames < 80 && bow->hand_state != hand_raised; ++frames) {
            frame_t with;
            const std::string name = "recurve_loose_" + mode + "_" + std::to_string(frames);
            const long inside = inside_centre(taken_away([&](bool hide) { bow->model_shown = !hide; }, name, &with));
            if (inside > worst) {
                worst = inside;
                worst_frame = frames;
            }
            run_frames(1);
        }
        host_time_use_fixed(1.0f / 60.0f);
        EXPECT_EQ(bow->hand_state, hand_raised) << "not raised again " << frames << " frames after the loose";
        EXPECT_GE(frames * frame_time, 1.5f) << "the draw and the raise took no time";
        EXPECT_EQ(worst, 0) << "bow pixels round the cross hairs, " << worst << " at frame " << worst_frame << " after the loose";
    }

    // The rifle's barrel and stock each shown alone and then hidden give the part's pixels; at
    // least half the lines across it are graded (the HUD's texts drawn over the stock and its
    // grip's crease take some), and the barrel, averaged along its length, shades smoothly
    // across its width.
    void expect_lit_round(weapon_base_t* rifle)
    {
        psm_t* psm = rifle->weapon_psm();
        ASSERT_NE(psm, nullptr);
        const u32 parts = psm->part_count;
        std::vector<i32> shown(parts);
        for (u32 i = 0; i < parts; ++i) shown[i] = host->psm_part_get_visible(psm, i);
        for (const char* part : {"barrel", "stock"}) {
            const i32 index = host->psm_part_find(psm, part);
            ASSERT_GE(index, 0) << part;
            for (u32 i = 0; i < parts; ++i) host->psm_part_set_visible(psm, i, static_cast<i32>(i) == index);
            frame_t with;
            const mask_t m = taken_away(
                [&](bool hide) { host->psm_part_set_visible(psm, static_cast<u32>(index), hide ? 0 : 1); },
                std::string("rifle_") + part, &with);
            for (u32 i = 0; i < parts; ++i) host->psm_part_set_visible(psm, i, shown[i]);
            const grading_t g = grading_across(m, with);
            EXPECT_GE(g.lines, 6) << part << ": lines across it of 5 pixels or more";
            EXPECT_GE(g.graded * 2, g.lines) << part << ": " << g.graded << " of " << g.lines << " lines across it graded";
            if (std::string(part) != "barrel") continue;
            // The barrel, round, shades smoothly across: no step between neighbouring columns
            // beyond a fifth of the span (its 16 faces lit each by one normal step by more).
            const profile_t p = profile_across(m, with);
            std::string columns;
            for (double c : p.columns) columns += " " + std::to_string(std::lround(c));
            EXPECT_GE(p.span, 24.0) << "the barrel is not lit across:" << columns;
            EXPECT_LE(p.step, 0.2 * p.span) << "the barrel steps from face to face:" << columns;
        }
    }

    // A key pressed in one frame and let go in the next, as a player taps it (trigger codes of
    // docs/formats/input.md).
    void tap(i32 code)
    {
        EXPECT_TRUE(host_input_press(code, 1.0f));
        run_frames(1);
        EXPECT_TRUE(host_input_press(code, 0.0f));
        run_frames(1);
    }

    // The weapon's pixels in the next frame, the world held still while they are taken.
    mask_t weapon_pixels(weapon_base_t* weapon, const std::string& name)
    {
        frame_t with;
        return taken_away([&](bool hide) { weapon->model_shown = !hide; }, name, &with);
    }

    // Runs frames until the weapon is raised and idle again (at most 20 s); whether it is.
    bool until_idle(weapon_base_t* weapon)
    {
        for (int i = 0; i < 300 && !(weapon->hand_state == hand_raised && weapon->action == 0); ++i) run_frames(1);
        return weapon->hand_state == hand_raised && weapon->action == 0;
    }
    // Runs frames until the weapon is stowed (at most 20 s); whether it is.
    bool until_stowed(weapon_base_t* weapon)
    {
        for (int i = 0; i < 300 && weapon->hand_state != hand_stowed; ++i) run_frames(1);
        return weapon->hand_state == hand_stowed;
    }

    // The frames of the behaviours last a fifteenth of a second, as a slow machine draws them:
    // a second of a behaviour costs 15 frames.
    static constexpr f32 motion_frame = 1.0f / 15.0f;   // s

    // The key pressed, and at each moment after it the weapon is in the view (a tenth of its
    // pixels at rest at least) and its picture stands off its picture at rest: of the pixels
    // either covers, more than 0.3 are covered by one only (the rest pose a second later stands
    // off itself by less than 0.1).
    void expect_moves(weapon_base_t* weapon, const mask_t& rest, i32 key, const std::vector<moment_t>& moments)
    {
        tap(key);
        f32 elapsed = 2.0f * motion_frame;
        for (const moment_t& m : moments) {
            for (; elapsed + 0.5f * motion_frame < m.seconds; elapsed += motion_frame) run_frames(1);
            const mask_t now = weapon_pixels(weapon, m.name);
            elapsed += 2.0f * motion_frame;   // the frames the pixels take, the world held still
            const double off = moved(now, rest);
            EXPECT_GE(now.count * 10, rest.count) << m.name << " at " << m.seconds << " s: out of the view";
            EXPECT_GE(off, 0.3) << m.name << " at " << m.seconds << " s: " << m.moves << " (" << off << " of the pixels)";
        }
    }

    // A weapon raised and idle, looked at against the sky (the frames cost less there) at rest
    // and through a player's keys: each of its behaviours moves it in the view where its
    // animation does. The rifle: F fires it (the kick) and it works its bolt, R opens the bolt,
    // loads the round fired and shuts it, Space lowers it and raises it again. The bow: F draws
    // the string and looses the arrow, and the bow is put away and raised again with the next
    // arrow; Space lowers it and raises it again.
    void expect_behaviours_move(weapon_base_t* weapon, bool rifle)
    {
        constexpr i32 key_f = 33, key_r = 19, key_space = 57;
        const std::string name = rifle ? "rifle" : "bow";
        const vec3 looked = h->angles;
        h->angles = vec3(50.0f, looked.y, 0.0f);
        host_time_use_fixed(motion_frame);
        ASSERT_TRUE(until_idle(weapon));
        const mask_t rest = weapon_pixels(weapon, name + "_rest");
        run_frames(15);
        const double still = moved(weapon_pixels(weapon, name + "_rest_later"), rest);
        EXPECT_LE(still, 0.1) << name << " at rest moves by itself";
        if (rifle) {
            expect_moves(weapon, rest, key_f,
                         {{"rifle_kick", 0.15f, "the kick: back into the shoulder, the muzzle up"},
                          {"rifle_bolt", 1.55f, "the bolt worked: the rifle turned, the right hand at the knob"}});
            ASSERT_TRUE(until_idle(weapon));
            ASSERT_LT(weapon->rounds, weapon->capacity);
            expect_moves(weapon, rest, key_r,
                         {{"rifle_open", 0.5f, "the bolt opened: the rifle turned, the hand at the bolt"},
                          {"rifle_load", 1.5f, "a round pushed in"},
                          {"rifle_close", 2.3f, "the bolt shut, the rifle still turned"}});
            ASSERT_TRUE(until_idle(weapon));
            EXPECT_EQ(weapon->rounds, weapon->capacity);
        } else {
            expect_moves(weapon, rest, key_f,
                         {{"bow_draw", 0.4f, "the draw: the string and the hand back, the limbs bent"},
                          {"bow_loose", 0.7f, "the loose: the hand followed through"},
                          {"bow_raise_again", 2.0f, "put away below the view and raised again along its right edge"}});
            ASSERT_TRUE(until_idle(weapon));
        }
        expect_moves(weapon, rest, key_space, {{(name + "_lower").c_str(), 0.25f, "going down below the view"}});
        ASSERT_TRUE(until_stowed(weapon));
        expect_moves(weapon, rest, key_space, {{(name + "_raise").c_str(), 0.55f, "coming up from below the view"}});
        ASSERT_TRUE(until_idle(weapon));
        host_time_use_fixed(1.0f / 60.0f);
        h->angles = looked;
        run_frames(2);
    }

    // The hunter's hand item of the gear entry named; null when he has none.
    hand_item_t* hand_item(const char* name) const
    {
        for (i32 i = 0; i < h->item_count; ++i) {
            auto* item = dynamic_cast<hand_item_t*>(static_cast<entity_base_t*>(h->items[i]->data));
            if (item && std::string(item->def_name) == name) return item;
        }
        return nullptr;
    }

    // What a part of the item's arms covers: the frame with it, and without it.
    mask_t part_pixels(hand_item_t* item, const char* part, const std::string& name)
    {
        psm_t* psm = item->arms ? static_cast<pba_inst_t*>(item->arms->data)->psm() : nullptr;
        const i32 index = psm ? host->psm_part_find(psm, part) : -1;
        EXPECT_GE(index, 0) << name << ": no part \"" << part << "\"";
        if (index < 0) return mask_t{};
        frame_t with;
        return taken_away([&](bool hide) { host->psm_part_set_visible(psm, static_cast<u32>(index), hide ? 0 : 1); },
                          name + "_" + part, &with);
    }

    // The grunt call used shows the hunter's hands holding it low in the view; the map used shows
    // other hands, holding the paper map: its arms cover mostly other pixels than the call's, and
    // its paper is seen. The raised weapon is hidden, and the map is looked at while it comes up,
    // its hands nearly in place and its window not yet over the view; each item's arms are hidden
    // while the other's are looked at.
    void expect_call_and_map_in_hand(weapon_base_t* weapon)
    {
        weapon->model_shown = false;
        ASSERT_TRUE(add_gear("grunt_call") && add_gear("map"));
        h->set_item();
        hand_item_t* call = hand_item("grunt_call");
        hand_item_t* map = hand_item("map");
        ASSERT_TRUE(call && map) << "the call and the map among the hunter's items";
        // The arms are moved on by their behaviours' time at once, sparing the frames between.
        ASSERT_TRUE(call->toggle() && map->toggle());
        pba_inst_update(call->arms, 1.1);
        pba_inst_update(map->arms, 0.75);
        run_frames(1);
        ASSERT_EQ(call->hand_state, hand_raised);
        ASSERT_EQ(map->hand_state, hand_changing);
        frame_t with;
        call->draw_arms = false;
        const mask_t map_hands = taken_away([&](bool hide) { map->draw_arms = !hide; }, "map", &with);
        const mask_t paper = part_pixels(map, "map_part", "map");
        map->draw_arms = false;
        call->draw_arms = true;
        const mask_t hands = taken_away([&](bool hide) { call->draw_arms = !hide; }, "grunt_call", &with);
        const double share = static_cast<double>(hands.count) / (static_cast<double>(hands.width) * hands.height);
        EXPECT_GE(share, 0.01) << "the call's arms: are they drawn at all?";
        EXPECT_LE(share, 0.2) << "the call's arms";
        EXPECT_GT(hands.mean_y, hands.height * 0.6) << "the call's arms are not low in the view";
        EXPECT_EQ(inside_centre(hands), 0) << "the call's arms round the cross hairs";
        EXPECT_GE(part_pixels(call, "item", "grunt_call").count, 200) << "the call in the hands";
        EXPECT_GE(map_hands.count, 200) << "the map's arms: are they drawn at all?";
        long shared = 0;
        for (int y = 0; y < map_hands.height; ++y)
            for (int x = 0; x < map_hands.width; ++x) shared += map_hands.has(x, y) && hands.has(x, y);
        EXPECT_LT(shared * 2, map_hands.count) << "the map's arms cover the call's pixels: the call's arms raised";
        EXPECT_GE(paper.count, 200) << "the paper map in the hands";
    }
};

// One entry a video mode, each a boot of its own.
class weapon_view_4_3_t : public weapon_view_frames_t {};
class weapon_view_5_4_t : public weapon_view_frames_t {};

// 4:3: the rifle and the bow raised, the rifle's barrel and stock lit in grades, and each moved
// through its behaviours by a player's keys; an arrow loosed and the bow raised again; then the
// grunt call and the map used.
TEST_F(weapon_view_4_3_t, at_4_3_the_raised_rifle_and_bow_sit_low_right_move_through_their_behaviours_and_are_lit_round)
{
    ASSERT_NO_FATAL_FAILURE(start_mission("800x600x32x0"));
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(expect_both_low_right_and_clear(
        "4x3",
        [this](weapon_base_t* rifle) {
            ASSERT_NO_FATAL_FAILURE(expect_lit_round(rifle));
            ASSERT_NO_FATAL_FAILURE(expect_behaviours_move(rifle, true));
        },
        [this](weapon_base_t* bow) { expect_behaviours_move(bow, false); }));
    weapon_base_t* bow = weapon();
    ASSERT_NE(bow, nullptr);
    ASSERT_NO_FATAL_FAILURE(expect_loose_clear_of_the_cross_hairs(bow, "4x3"));
    ASSERT_NO_FATAL_FAILURE(expect_call_and_map_in_hand(bow));
}

// 5:4 (the wider view's sides cut away): the same placement keeps both weapons low right and the
// centre clear.
TEST_F(weapon_view_5_4_t, at_5_4_the_raised_rifle_and_bow_sit_low_right_clear_of_the_cross_hairs)
{
    ASSERT_NO_FATAL_FAILURE(start_mission("1280x1024x32x0"));
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(expect_both_low_right_and_clear("5x4"));
}

}  // namespace
