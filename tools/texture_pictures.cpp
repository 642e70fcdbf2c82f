// The UI's small images: medals, the joker and tag icons, the bonuses' pictures, the species'
// slots, the archery close-up's frame, one icon per item of the hunter's gear, one picture per
// mini game, the default hunter portrait, and the HUD's wind arrow and compass. (The areas' maps
// are the map builder's, tools/map_picture.h.)
// Each small image is a shape filled with its colour and edged in a dark line, on a clear ground
// with a clear border (the portrait on a landscape of its own).
#include <algorithm>
#include <cmath>

#include "tools/texture_catalogue.h"

namespace {

const rgba_t clear = rgb(0, 0, 0, 0);
const rgba_t ink = rgb(0.08f, 0.07f, 0.06f);

// A shape at signed distance d (pixels) filled with fill and edged with a dark line of width
// edge, laid over below.
rgba_t shape(const rgba_t& below, float d, const rgba_t& fill, float edge = 1.5f)
{
    rgba_t c = over(below, ink, cover(d));
    return over(c, fill, cover(d + edge));
}

// ---- medals ----

float star(float x, float y, float cx, float cy, float r, float half_width)
{
    float d = 1e9f;
    for (int i = 0; i < 5; ++i) {
        const float a = -1.5707963f + 1.2566371f * static_cast<float>(i);
        d = std::min(d, sd_segment(x, y, cx, cy, cx + r * std::cos(a), cy + r * std::sin(a), half_width));
    }
    return d;
}

rgba_t medal(const texel_t& t, const rgba_t& metal)
{
    const float x = t.x(), y = t.y();
    rgba_t c = clear;
    const float ribbon_l[8] = {18, 2, 28, 2, 34, 24, 24, 24};
    const float ribbon_r[8] = {46, 2, 36, 2, 30, 24, 40, 24};
    c = shape(c, sd_polygon(x, y, ribbon_l, 4), rgb(0.15f, 0.25f, 0.6f));
    c = shape(c, sd_polygon(x, y, ribbon_r, 4), rgb(0.7f, 0.12f, 0.12f));
    c = shape(c, sd_circle(x, y, 32, 39, 21), scale(metal, 0.75f));
    c = over(c, metal, cover(sd_circle(x, y, 32, 39, 17)));
    return over(c, scale(metal, 1.25f), cover(star(x, y, 32, 39, 11, 2.2f)));
}
rgba_t medal_gold(const texel_t& t) { return medal(t, rgb(0.85f, 0.66f, 0.15f)); }
rgba_t medal_silver(const texel_t& t) { return medal(t, rgb(0.72f, 0.74f, 0.78f)); }
rgba_t medal_bronze(const texel_t& t) { return medal(t, rgb(0.70f, 0.42f, 0.2f)); }

// ---- tags and slots ----

// The joker: any species may fill the slot, a star in a ring.
rgba_t joker(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    rgba_t c = shape(clear, std::fabs(sd_circle(x, y, 32, 32, 24)) - 3.0f, rgb(0.9f, 0.75f, 0.2f));
    return shape(c, star(x, y, 32, 32, 15, 3.0f), rgb(0.95f, 0.85f, 0.35f));
}

// An empty joker slot: the ring alone, faint.
rgba_t joker_empty(const texel_t& t)
{
    const rgba_t c = shape(clear, std::fabs(sd_circle(t.x(), t.y(), 32, 32, 24)) - 3.0f, rgb(0.6f, 0.6f, 0.6f));
    return rgb(c.r, c.g, c.b, c.a * 0.6f);
}

float hoof_print(float x, float y)
{
    return std::min(sd_ellipse(x, y, 24, 32, 7, 20), sd_ellipse(x, y, 40, 32, 7, 20));
}

// A tagged animal: its hoof print.
rgba_t tagged_animal(const texel_t& t) { return shape(clear, hoof_print(t.x(), t.y()), rgb(0.55f, 0.38f, 0.2f), 2.0f); }

// A deer's head with its antlers, facing the viewer.
float deer_head(float x, float y)
{
    float d = sd_ellipse(x, y, 32, 42, 9, 15);
    d = std::min(d, sd_ellipse(x, y, 19, 32, 7, 3.5f));
    d = std::min(d, sd_ellipse(x, y, 45, 32, 7, 3.5f));
    const float beams[][4] = {{28, 28, 17, 6}, {21, 17, 11, 14}, {19, 12, 22, 3}, {36, 28, 47, 6}, {43, 17, 53, 14}, {45, 12, 42, 3}};
    for (const auto& b : beams) d = std::min(d, sd_segment(x, y, b[0], b[1], b[2], b[3], 1.8f));
    return d;
}

rgba_t slot_empty(const texel_t& t)
{
    const float d = std::fabs(deer_head(t.x(), t.y())) - 1.5f;
    return rgb(0.75f, 0.75f, 0.75f, 0.9f * cover(d));
}

rgba_t slot_full(const texel_t& t) { return shape(clear, deer_head(t.x(), t.y()), rgb(0.56f, 0.38f, 0.22f)); }

rgba_t slot_glow(const texel_t& t)
{
    const float d = deer_head(t.x(), t.y());
    const rgba_t glow = rgb(1.0f, 0.85f, 0.3f, clamp01(1.0f - d / 8.0f));
    return shape(d > 0.0f ? glow : clear, d, rgb(0.72f, 0.52f, 0.28f));
}

// ---- bonuses ----

// The bonuses of a hunt, each a picture of what earns it, so that the score window's rows and the
// hit message tell them apart at 32 x 32.

// A far shot (sniper): the scope's view, a ring round cross hairs with posts.
rgba_t bonus_sniper(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    const rgba_t steel = rgb(0.35f, 0.55f, 0.85f);
    rgba_t c = over(clear, rgb(0.85f, 0.9f, 0.95f, 0.85f), cover(sd_circle(x, y, 32, 32, 22)));
    c = shape(c, std::fabs(sd_circle(x, y, 32, 32, 24)) - 3.0f, steel);
    float cross = std::min(sd_segment(x, y, 10, 32, 54, 32, 0.8f), sd_segment(x, y, 32, 10, 32, 54, 0.8f));
    cross = std::min(cross, std::min(sd_segment(x, y, 10, 32, 22, 32, 2.2f), sd_segment(x, y, 42, 32, 54, 32, 2.2f)));
    cross = std::min(cross, sd_segment(x, y, 32, 42, 32, 54, 2.2f));
    return over(c, ink, cover(cross));
}

// A close shot unseen (stealth): a closed eye, its lid and lashes pale on a moss-green disc.
rgba_t bonus_stealth(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    rgba_t c = shape(clear, sd_circle(x, y, 32, 32, 27), rgb(0.3f, 0.55f, 0.28f), 2.0f);
    // The lid's line: the lower half of an ellipse, and the lashes hanging from it.
    float d = std::max(std::fabs(sd_ellipse(x, y, 32, 26, 17, 10)) - 2.0f, 27.0f - y);
    const float lashes[][4] = {{18, 32, 14, 38}, {24.5f, 35, 22, 42}, {32, 36.5f, 32, 44}, {39.5f, 35, 42, 42}, {46, 32, 50, 38}};
    for (const auto& l : lashes) d = std::min(d, sd_segment(x, y, l[0], l[1], l[2], l[3], 1.7f));
    return over(c, rgb(0.93f, 0.95f, 0.85f), cover(d));
}

// Every shot a bag (sharpshooter): a target's rings with one hole in the gold.
rgba_t bonus_sharpshooter(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    rgba_t c = shape(clear, sd_circle(x, y, 32, 32, 27), rgb(0.95f, 0.95f, 0.92f));
    c = shape(c, sd_circle(x, y, 32, 32, 20), rgb(0.85f, 0.15f, 0.12f), 1.0f);
    c = shape(c, sd_circle(x, y, 32, 32, 13), rgb(0.95f, 0.95f, 0.92f), 1.0f);
    c = shape(c, sd_circle(x, y, 32, 32, 7), rgb(0.95f, 0.78f, 0.15f), 1.0f);
    return over(c, ink, cover(sd_circle(x, y, 32, 32, 2.5f)));
}

// Within the time limit: a stopwatch.
rgba_t bonus_timelimit(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    const rgba_t sky = rgb(0.45f, 0.72f, 1.0f);
    rgba_t c = shape(clear, sd_box(x, y, 32, 8, 5, 3, 1), sky);
    c = shape(c, sd_segment(x, y, 48, 16, 51, 13, 2.0f), sky);
    c = shape(c, sd_circle(x, y, 32, 36, 23), sky, 2.0f);
    c = over(c, rgb(0.95f, 0.97f, 1.0f), cover(sd_circle(x, y, 32, 36, 18)));
    for (int i = 0; i < 12; ++i) {
        const float a = 0.5235988f * static_cast<float>(i);
        c = over(c, ink, cover(sd_segment(x, y, 32 + 14 * std::sin(a), 36 - 14 * std::cos(a), 32 + 17 * std::sin(a),
                                          36 - 17 * std::cos(a), 0.8f)));
    }
    c = over(c, rgb(0.8f, 0.1f, 0.1f), cover(sd_segment(x, y, 32, 36, 32, 21, 1.4f)));
    c = over(c, ink, cover(sd_segment(x, y, 32, 36, 42, 40, 1.4f)));
    return over(c, ink, cover(sd_circle(x, y, 32, 36, 2.0f)));
}

// A vital hit: a drop of blood.
rgba_t bonus_vitalhit(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    const float tip[6] = {32, 6, 46, 36, 18, 36};
    const float d = std::min(sd_circle(x, y, 32, 40, 15), sd_polygon(x, y, tip, 3));
    rgba_t c = shape(clear, d, rgb(0.75f, 0.08f, 0.08f), 2.0f);
    return over(c, rgb(1.0f, 0.6f, 0.55f, 0.8f), cover(sd_ellipse(x, y, 26, 40, 3, 6)));
}

// A head shot: the deer's head with the cross hairs on its brow.
rgba_t bonus_vitalhead(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    const rgba_t red = rgb(0.9f, 0.1f, 0.1f);
    rgba_t c = shape(clear, deer_head(x, y), rgb(0.6f, 0.42f, 0.25f));
    c = over(c, red, cover(std::fabs(sd_circle(x, y, 32, 34, 8)) - 1.4f));
    const float cross = std::min(sd_segment(x, y, 21, 34, 43, 34, 0.9f), sd_segment(x, y, 32, 23, 32, 45, 0.9f));
    return over(c, red, cover(cross));
}

// A heart shot: a heart.
rgba_t bonus_vitalheart(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    const float point[8] = {9, 27, 32, 56, 55, 27, 32, 22};
    float d = std::min(sd_circle(x, y, 21, 23, 12.5f), sd_circle(x, y, 43, 23, 12.5f));
    d = std::min(d, sd_polygon(x, y, point, 4));
    rgba_t c = shape(clear, d, rgb(0.9f, 0.12f, 0.3f), 2.0f);
    return over(c, rgb(1.0f, 0.65f, 0.7f, 0.8f), cover(sd_ellipse(x, y, 18, 21, 4, 3)));
}

// A lung shot: the two lungs below the windpipe.
rgba_t bonus_vitallungs(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    const rgba_t pink = rgb(0.9f, 0.5f, 0.55f);
    rgba_t c = shape(clear, sd_ellipse(x, y, 20, 36, 11, 20), pink, 2.0f);
    c = shape(c, sd_ellipse(x, y, 44, 36, 11, 20), pink, 2.0f);
    float pipe = std::min(sd_segment(x, y, 32, 4, 32, 24, 2.5f), sd_segment(x, y, 32, 24, 24, 32, 2.0f));
    pipe = std::min(pipe, sd_segment(x, y, 32, 24, 40, 32, 2.0f));
    return shape(c, pipe, rgb(0.95f, 0.85f, 0.8f), 1.2f);
}

// A spine shot: the backbone's vertebrae.
rgba_t bonus_vitalspine(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    const rgba_t bone = rgb(0.93f, 0.9f, 0.8f);
    rgba_t c = clear;
    for (int i = 0; i < 4; ++i) {
        const float cy = 11.0f + 14.0f * static_cast<float>(i);
        const float d = std::min(sd_box(x, y, 32, cy, 9, 5, 2), sd_segment(x, y, 16, cy, 48, cy, 2.0f));
        c = shape(c, d, bone, 1.5f);
    }
    return c;
}

// A checkpoint reached: a flag on its pole.
rgba_t bonus_checkpoint(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    rgba_t c = shape(clear, sd_segment(x, y, 16, 6, 16, 58, 2.0f), rgb(0.55f, 0.4f, 0.25f));
    const float flag[10] = {18, 8, 38, 12, 54, 9, 50, 22, 18, 28};
    c = shape(c, sd_polygon(x, y, flag, 5), rgb(0.95f, 0.6f, 0.1f), 1.5f);
    return shape(c, sd_ellipse(x, y, 16, 58, 9, 3), rgb(0.35f, 0.3f, 0.25f), 1.0f);
}

// The archery close-up's window: a frame round a clear middle.
rgba_t closeup_window(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    const float outer = sd_box(x, y, 64, 64, 62, 62, 10);
    const float inner = sd_box(x, y, 64, 64, 52, 52, 6);
    rgba_t c = shape(clear, std::max(outer, -inner), rgb(0.32f, 0.30f, 0.27f));
    return over(c, rgb(0.8f, 0.78f, 0.7f), cover(std::fabs(inner + 1.5f) - 0.75f));
}

// ---- gear ----

// Weapons are shown 64 x 24: they are drawn in those units on a 128 x 64 texture.
constexpr float weapon_w = 64.0f, weapon_h = 24.0f;
constexpr float weapon_px = 2.0f;   // texels a unit, about, across and down

rgba_t weapon(const texel_t& t, bool scope, bool long_fore_end)
{
    const float x = t.u * weapon_w, y = t.v * weapon_h;
    auto px = [](float d) { return d * weapon_px; };
    const rgba_t wood = rgb(0.45f, 0.27f, 0.13f), steel = rgb(0.22f, 0.23f, 0.26f);
    const float stock[12] = {2, 11, 16, 10, 24, 11, 22, 15, 12, 15, 2, 19};
    rgba_t c = shape(clear, px(sd_polygon(x, y, stock, 6)), wood);
    c = shape(c, px(sd_segment(x, y, 22, 12, long_fore_end ? 52 : 42, 12, 1.6f)), wood);
    c = shape(c, px(sd_segment(x, y, 22, 10.5f, 62, 10.5f, 0.8f)), steel);
    c = shape(c, px(sd_box(x, y, 27, 10.5f, 6, 1.6f)), steel);
    c = shape(c, px(sd_segment(x, y, 30, 10, 31, 14, 0.7f)), steel);
    if (scope) {
        c = shape(c, px(sd_segment(x, y, 24, 7.5f, 24, 10, 0.6f)), steel);
        c = shape(c, px(sd_segment(x, y, 32, 7.5f, 32, 10, 0.6f)), steel);
        c = shape(c, px(sd_segment(x, y, 20, 7, 38, 7, 1.3f)), steel);
        c = shape(c, px(sd_box(x, y, 20, 7, 2, 2.2f, 0.8f)), steel);
        c = shape(c, px(sd_box(x, y, 38, 7, 2, 2.6f, 0.8f)), steel);
    }
    return c;
}
rgba_t rifle_scoped(const texel_t& t) { return weapon(t, true, false); }
rgba_t rifle_open(const texel_t& t) { return weapon(t, false, true); }

rgba_t recurve(const texel_t& t)
{
    const float x = t.u * weapon_w, y = t.v * weapon_h;
    auto limb = [](float at) {   // the bow's back, bowed towards the bottom, tips turned back
        const float s = (at - 32.0f) / 28.0f;
        return 6.0f + 12.0f * (1.0f - s * s) - 3.0f * std::pow(std::fabs(s), 6.0f);
    };
    const float slope = (limb(x + 0.5f) - limb(x - 0.5f));
    const float d = x < 3.0f || x > 61.0f ? 1e3f : std::fabs(y - limb(x)) / std::sqrt(1.0f + slope * slope) - 1.3f;
    rgba_t c = shape(clear, d * weapon_px, rgb(0.55f, 0.36f, 0.18f));
    c = over(c, rgb(0.85f, 0.85f, 0.8f), cover(sd_segment(x, y, 4, 3.2f, 60, 3.2f, 0.3f) * weapon_px));
    return shape(c, sd_box(x, y, 32, 17, 3, 2.5f) * weapon_px, rgb(0.2f, 0.15f, 0.1f));
}

rgba_t grunt_call(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    rgba_t c = shape(clear, sd_segment(x, y, 14, 44, 46, 24, 6), rgb(0.25f, 0.22f, 0.18f));
    c = shape(c, sd_circle(x, y, 50, 21, 9), rgb(0.3f, 0.27f, 0.22f));
    return shape(c, sd_segment(x, y, 6, 49, 14, 44, 3), rgb(0.55f, 0.45f, 0.3f));
}

rgba_t rattle_call(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    auto rack = [&](float sx, float sy, float ex, float ey) {
        float d = sd_segment(x, y, sx, sy, ex, ey, 2.5f);
        for (int i = 1; i <= 3; ++i) {
            const float k = 0.25f * static_cast<float>(i);
            const float bx = sx + (ex - sx) * k, by = sy + (ey - sy) * k;
            d = std::min(d, sd_segment(x, y, bx, by, bx + (ey - sy) * 0.3f, by - (ex - sx) * 0.3f, 1.6f));
        }
        return d;
    };
    const rgba_t bone = rgb(0.8f, 0.72f, 0.58f);
    return shape(shape(clear, rack(10, 54, 52, 14), bone), rack(54, 54, 12, 14), bone);
}

rgba_t scent(const texel_t& t, const rgba_t& label)
{
    const float x = t.x(), y = t.y();
    rgba_t c = shape(clear, sd_box(x, y, 32, 38, 12, 20, 4), rgb(0.85f, 0.85f, 0.82f));
    c = shape(c, sd_box(x, y, 32, 40, 10, 9), label);
    c = shape(c, sd_box(x, y, 32, 13, 6, 5, 1), rgb(0.2f, 0.2f, 0.22f));
    return shape(c, sd_segment(x, y, 38, 11, 46, 11, 1.5f), rgb(0.2f, 0.2f, 0.22f));
}
rgba_t cover_scent(const texel_t& t) { return scent(t, rgb(0.3f, 0.45f, 0.22f)); }
rgba_t doe_scent(const texel_t& t) { return scent(t, rgb(0.75f, 0.35f, 0.4f)); }

rgba_t binoculars(const texel_t& t, bool rangefinder)
{
    const float x = t.x(), y = t.y();
    const rgba_t body = rgb(0.2f, 0.22f, 0.2f);
    rgba_t c = shape(clear, sd_box(x, y, 20, 34, 9, 20, 4), body);
    c = shape(c, sd_box(x, y, 44, 34, 9, 20, 4), body);
    c = shape(c, sd_box(x, y, 32, 24, 6, 4), body);
    c = over(c, rgb(0.35f, 0.5f, 0.65f), cover(sd_circle(x, y, 20, 50, 5)));
    c = over(c, rgb(0.35f, 0.5f, 0.65f), cover(sd_circle(x, y, 44, 50, 5)));
    if (rangefinder) c = shape(c, sd_circle(x, y, 32, 14, 4), rgb(0.85f, 0.1f, 0.1f));
    return c;
}
rgba_t binoculars_plain(const texel_t& t) { return binoculars(t, false); }
rgba_t rangefinder(const texel_t& t) { return binoculars(t, true); }

rgba_t map_icon(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    rgba_t c = shape(clear, sd_box(x, y, 32, 32, 26, 20), rgb(0.86f, 0.79f, 0.6f));
    for (float fold : {23.0f, 41.0f}) c = over(c, rgb(0.6f, 0.55f, 0.42f), cover(std::fabs(x - fold) - 0.5f) * cover(sd_box(x, y, 32, 32, 25, 19)));
    c = over(c, rgb(0.3f, 0.55f, 0.25f), cover(sd_circle(x, y, 18, 24, 6)));
    const float route = std::min(sd_segment(x, y, 12, 44, 30, 36, 1.2f), sd_segment(x, y, 30, 36, 50, 22, 1.2f));
    return over(c, rgb(0.8f, 0.1f, 0.1f), cover(route));
}

rgba_t corn(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    rgba_t c = shape(clear, sd_ellipse(x, y, 32, 30, 10, 22), rgb(0.95f, 0.78f, 0.2f));
    const float kernels = 0.5f + 0.5f * std::cos(x * 1.6f) * std::cos(y * 1.6f);
    c = over(c, rgb(0.8f, 0.58f, 0.1f), (1.0f - kernels) * 0.5f * cover(sd_ellipse(x, y, 32, 30, 9, 21)));
    const float husk_l[6] = {32, 60, 18, 34, 26, 36};
    const float husk_r[6] = {32, 60, 46, 34, 38, 36};
    c = shape(c, sd_polygon(x, y, husk_l, 3), rgb(0.45f, 0.6f, 0.25f));
    return shape(c, sd_polygon(x, y, husk_r, 3), rgb(0.4f, 0.55f, 0.22f));
}

rgba_t blind_icon(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    const float tent[6] = {6, 56, 32, 8, 58, 56};
    const float door[6] = {24, 56, 32, 34, 40, 56};
    const float blotch = fbm(t.u, t.v, 4, 4, 3, 401);
    rgba_t c = shape(clear, sd_polygon(x, y, tent, 3), mix(rgb(0.3f, 0.36f, 0.2f), rgb(0.45f, 0.4f, 0.28f), smooth(0.45f, 0.55f, blotch)));
    return over(c, rgb(0.08f, 0.08f, 0.06f), cover(sd_polygon(x, y, door, 3)));
}

rgba_t tree_stand(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    const rgba_t metal = rgb(0.3f, 0.32f, 0.3f);
    rgba_t c = shape(clear, sd_segment(x, y, 22, 60, 26, 14, 1.8f), metal);
    c = shape(c, sd_segment(x, y, 38, 60, 34, 14, 1.8f), metal);
    for (float rung = 22; rung < 60; rung += 8) c = shape(c, sd_segment(x, y, 24, rung, 36, rung, 1.2f), metal);
    c = shape(c, sd_box(x, y, 34, 12, 16, 2.5f), rgb(0.4f, 0.3f, 0.18f));
    return shape(c, sd_segment(x, y, 46, 12, 46, 2, 1.5f), metal);
}

rgba_t scope_icon(const texel_t& t, float length)
{
    const float x = t.x(), y = t.y();
    const rgba_t steel = rgb(0.18f, 0.19f, 0.22f);
    const float left = 32.0f - length / 2.0f, right = 32.0f + length / 2.0f;
    rgba_t c = shape(clear, sd_segment(x, y, left + 6, 32, right - 6, 32, 4), steel);
    c = shape(c, sd_box(x, y, left + 5, 32, 5, 7, 2), steel);
    c = shape(c, sd_box(x, y, right - 6, 32, 6, 9, 2), steel);
    return over(c, rgb(0.35f, 0.5f, 0.7f), cover(sd_box(x, y, right - 1.5f, 32, 1, 7)));
}
rgba_t scope_4x(const texel_t& t) { return scope_icon(t, 52); }
rgba_t spotting_scope(const texel_t& t) { return scope_icon(t, 60); }

rgba_t atv_icon(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    const float body[12] = {8, 36, 16, 26, 30, 24, 44, 20, 56, 30, 56, 38};
    rgba_t c = shape(clear, sd_polygon(x, y, body, 6), rgb(0.62f, 0.12f, 0.08f));
    c = shape(c, sd_segment(x, y, 38, 22, 44, 14, 1.5f), rgb(0.2f, 0.2f, 0.2f));
    for (float wheel : {16.0f, 48.0f}) {
        c = shape(c, sd_circle(x, y, wheel, 44, 9), rgb(0.12f, 0.12f, 0.12f));
        c = over(c, rgb(0.5f, 0.5f, 0.5f), cover(sd_circle(x, y, wheel, 44, 3)));
    }
    return c;
}

rgba_t horse_icon(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    const float head[14] = {20, 60, 24, 30, 30, 14, 36, 8, 40, 14, 54, 40, 46, 46};
    rgba_t c = shape(clear, sd_polygon(x, y, head, 7), rgb(0.45f, 0.26f, 0.13f));
    c = shape(c, sd_segment(x, y, 32, 12, 30, 4, 2), rgb(0.45f, 0.26f, 0.13f));
    c = over(c, rgb(0.15f, 0.1f, 0.07f), cover(sd_segment(x, y, 24, 30, 31, 58, 2.5f)));
    return over(c, ink, cover(sd_circle(x, y, 38, 22, 1.8f)));
}

// ---- the mini games ----

// The mini games' pictures, 64 x 64, each on the shooting range where the games are played: a
// morning sky over the backstop's earth bank, grass and a dirt lane running from the bench
// towards it, in a dark frame.
rgba_t range_scene(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    rgba_t c = mix(rgb(0.5f, 0.68f, 0.88f), rgb(0.9f, 0.86f, 0.72f), smooth(4.0f, 26.0f, y));
    c = over(c, rgb(0.45f, 0.34f, 0.22f), cover(y - 24.0f + 1.5f * std::sin(x * 0.2f)));
    c = over(c, mix(rgb(0.36f, 0.52f, 0.24f), rgb(0.28f, 0.42f, 0.18f), fbm(t.u, t.v, 6, 6, 3, 41)), cover(y - 30.0f));
    const float lane[8] = {29, 30, 35, 30, 46, 64, 18, 64};
    return over(c, rgb(0.58f, 0.45f, 0.3f), cover(sd_polygon(x, y, lane, 4)));
}

// The frame round a mini game's picture.
rgba_t framed(const texel_t& t, const rgba_t& inside)
{
    return over(inside, rgb(0.24f, 0.2f, 0.15f), cover(-sd_box(t.x(), t.y(), 32, 32, 29, 29, 3)));
}

// The archery range: a target on its stand before the bank, an arrow in its gold.
rgba_t mini_archery(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    rgba_t c = range_scene(t);
    c = shape(c, sd_segment(x, y, 26, 36, 22, 50, 1.5f), rgb(0.5f, 0.36f, 0.2f));
    c = shape(c, sd_segment(x, y, 38, 36, 42, 50, 1.5f), rgb(0.5f, 0.36f, 0.2f));
    const rgba_t rings[] = {rgb(0.95f, 0.95f, 0.92f), rgb(0.12f, 0.12f, 0.12f), rgb(0.2f, 0.45f, 0.85f),
                            rgb(0.85f, 0.18f, 0.14f), rgb(0.95f, 0.78f, 0.15f)};
    for (int i = 0; i < 5; ++i) c = shape(c, sd_circle(x, y, 32, 28, 15.0f - 3.0f * static_cast<float>(i)), rings[i], 0.8f);
    c = shape(c, sd_segment(x, y, 33, 28, 50, 18, 1.0f), rgb(0.6f, 0.45f, 0.25f), 0.8f);
    const float fletch[6] = {48, 17, 55, 13, 52, 21};
    c = shape(c, sd_polygon(x, y, fletch, 3), rgb(0.85f, 0.2f, 0.15f), 0.8f);
    return framed(t, c);
}

// The squirrel bash: a squirrel darting across the lane, its bushy tail up.
rgba_t mini_squirrel(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    rgba_t c = range_scene(t);
    const rgba_t fur = rgb(0.62f, 0.34f, 0.16f);
    c = shape(c, std::min(sd_ellipse(x, y, 18, 30, 7, 12), sd_ellipse(x, y, 14, 20, 6, 8)), scale(fur, 1.15f));
    c = shape(c, sd_ellipse(x, y, 30, 42, 11, 7), fur);
    c = shape(c, sd_circle(x, y, 42, 37, 5.5f), fur);
    c = shape(c, sd_ellipse(x, y, 41, 31, 1.8f, 3), fur, 1.0f);
    c = over(c, ink, cover(sd_circle(x, y, 44, 36, 1.2f)));
    c = shape(c, sd_segment(x, y, 26, 48, 23, 53, 1.5f), fur, 1.0f);
    c = shape(c, sd_segment(x, y, 36, 48, 40, 53, 1.5f), fur, 1.0f);
    return framed(t, c);
}

// A deer running to the left, its legs stretched: the mad hunt's game and the drive's deer.
float running_deer(float x, float y, bool antlers)
{
    float d = sd_ellipse(x, y, 34, 38, 12, 6);
    d = std::min(d, sd_segment(x, y, 24, 35, 18, 26, 3.0f));
    d = std::min(d, sd_ellipse(x, y, 15, 25, 5, 3.2f));
    d = std::min(d, sd_segment(x, y, 26, 41, 14, 48, 1.6f));
    d = std::min(d, sd_segment(x, y, 28, 41, 22, 51, 1.6f));
    d = std::min(d, sd_segment(x, y, 42, 41, 52, 50, 1.6f));
    d = std::min(d, sd_segment(x, y, 44, 40, 56, 44, 1.6f));
    d = std::min(d, sd_ellipse(x, y, 47, 35, 3, 2));
    if (antlers) {
        const float beams[][4] = {{19, 22, 22, 12}, {22, 12, 27, 9}, {21, 16, 16, 11}, {17, 22, 15, 14}};
        for (const auto& b : beams) d = std::min(d, sd_segment(x, y, b[0], b[1], b[2], b[3], 1.1f));
    }
    return d;
}

// The mad hunt: game breaking across the range, a ring of cross hairs on it.
rgba_t mini_madhunt(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    rgba_t c = range_scene(t);
    c = shape(c, running_deer(x, y, false), rgb(0.6f, 0.42f, 0.26f));
    const rgba_t red = rgb(0.9f, 0.15f, 0.1f);
    c = over(c, red, cover(std::fabs(sd_circle(x, y, 32, 36, 13)) - 1.0f));
    c = over(c, red, cover(sd_segment(x, y, 32, 20, 32, 30, 0.8f)));
    c = over(c, red, cover(sd_segment(x, y, 32, 42, 32, 52, 0.8f)));
    c = over(c, red, cover(sd_segment(x, y, 16, 36, 26, 36, 0.8f)));
    c = over(c, red, cover(sd_segment(x, y, 38, 36, 48, 36, 0.8f)));
    return framed(t, c);
}

// The eagle flak: an eagle sweeping over the range with a clay piece below it.
rgba_t mini_eagleflak(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    rgba_t c = range_scene(t);
    const float wings[12] = {6, 12, 22, 16, 32, 20, 42, 16, 58, 12, 32, 26};
    float d = sd_polygon(x, y, wings, 6);
    d = std::min(d, sd_ellipse(x, y, 32, 20, 4, 7));
    d = std::min(d, sd_box(x, y, 32, 29, 4, 3, 1));
    c = shape(c, d, rgb(0.32f, 0.22f, 0.14f));
    c = shape(c, sd_circle(x, y, 32, 13, 3), rgb(0.95f, 0.93f, 0.88f), 1.0f);
    c = shape(c, sd_ellipse(x, y, 40, 42, 5, 2.2f), rgb(0.9f, 0.45f, 0.15f), 1.0f);
    return framed(t, c);
}

// The deer drive: a stag driven across the lane, seen from the bench.
rgba_t mini_deerdrive(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    rgba_t c = range_scene(t);
    c = shape(c, running_deer(x, y, true), rgb(0.55f, 0.36f, 0.2f));
    c = shape(c, sd_box(x, y, 32, 58, 22, 3, 1), rgb(0.5f, 0.36f, 0.2f));
    return framed(t, c);
}

// ---- the hunter ----

// The default hunter portrait, 128 x 128: a hunter in a blaze-orange cap and a camouflage
// jacket, head and shoulders, before a morning sky over wooded hills, in a dark frame.
rgba_t hunter_portrait(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    rgba_t c = mix(rgb(0.45f, 0.62f, 0.85f), rgb(0.93f, 0.86f, 0.7f), smooth(10.0f, 80.0f, y));
    const float hills = 70.0f + 8.0f * std::sin(x * 0.06f + 1.0f) + 6.0f * fbm(t.u, 0.5f, 6, 1, 2, 17);
    c = over(c, rgb(0.2f, 0.34f, 0.2f), cover(hills - y));
    c = over(c, rgb(0.15f, 0.25f, 0.14f), cover(82.0f + 5.0f * std::sin(x * 0.11f) - y));
    // Jacket: shoulders and chest, blotched in browns and greens, with a collar.
    const float body = sd_box(x, y, 64, 124, 52, 26, 20);
    const float blotch = fbm(t.u, t.v, 5, 5, 3, 203);
    const rgba_t camo = mix(mix(rgb(0.33f, 0.36f, 0.2f), rgb(0.42f, 0.33f, 0.2f), smooth(0.4f, 0.5f, blotch)),
                            rgb(0.2f, 0.22f, 0.13f), smooth(0.6f, 0.68f, blotch));
    c = shape(c, body, camo, 2.0f);
    const float collar[8] = {46, 96, 64, 112, 82, 96, 64, 104};
    c = shape(c, sd_polygon(x, y, collar, 4), rgb(0.25f, 0.24f, 0.16f));
    // Neck, face and ears.
    const rgba_t skin = rgb(0.86f, 0.66f, 0.52f);
    c = shape(c, sd_box(x, y, 64, 94, 10, 10, 3), scale(skin, 0.85f));
    c = shape(c, sd_circle(x, y, 44, 66, 5), scale(skin, 0.9f));
    c = shape(c, sd_circle(x, y, 84, 66, 5), scale(skin, 0.9f));
    c = shape(c, sd_ellipse(x, y, 64, 66, 19, 24), skin);
    c = over(c, ink, cover(sd_circle(x, y, 57, 64, 2.0f)));
    c = over(c, ink, cover(sd_circle(x, y, 71, 64, 2.0f)));
    c = over(c, scale(skin, 0.7f), cover(sd_segment(x, y, 64, 66, 62, 74, 1.2f)));
    c = over(c, rgb(0.55f, 0.3f, 0.25f), cover(sd_segment(x, y, 58, 80, 70, 80, 1.2f)));
    // The cap: crown and brim in blaze orange.
    const rgba_t blaze = rgb(0.95f, 0.45f, 0.08f);
    c = shape(c, std::max(sd_ellipse(x, y, 64, 52, 22, 16), y - 52.0f), blaze);
    c = shape(c, sd_box(x, y, 64, 53, 25, 3, 1.5f), scale(blaze, 0.8f));
    c = shape(c, sd_ellipse(x, y, 72, 56, 18, 3.5f), scale(blaze, 0.7f));
    // The frame.
    const float inner = sd_box(x, y, 64, 64, 60, 60, 4);
    return over(c, rgb(0.24f, 0.2f, 0.15f), cover(-inner));
}

// ---- the HUD's dials ----

// The wind arrow: where the wind blows, pointing up the picture (ahead of the hunter) when it
// blows from his back; the HUD turns it by the wind's angle to the view.
rgba_t wind_arrow(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    const rgba_t air = rgb(0.86f, 0.93f, 1.0f);
    rgba_t c = over(clear, rgb(0.1f, 0.12f, 0.14f, 0.45f), cover(sd_circle(x, y, 32, 32, 29)));
    // A broad head and a short shaft with small feathers: the head tells the way at a glance.
    c = shape(c, sd_box(x, y, 32, 40, 4, 13, 1.5f), air, 2.0f);
    const float head[6] = {32, 4, 50, 28, 14, 28};
    c = shape(c, sd_polygon(x, y, head, 3), air, 2.0f);
    const float tail_l[8] = {29, 48, 23, 56, 23, 52, 29, 44};
    const float tail_r[8] = {35, 48, 41, 56, 41, 52, 35, 44};
    c = shape(c, sd_polygon(x, y, tail_l, 4), scale(air, 0.8f), 1.5f);
    return shape(c, sd_polygon(x, y, tail_r, 4), scale(air, 0.8f), 1.5f);
}

// The compass: a dial with eight ticks and a needle whose red half points north. The red half
// points up the picture, where north lies for a hunter facing north (heading 0); the HUD turns it
// by the heading.
rgba_t compass(const texel_t& t)
{
    const float x = t.x(), y = t.y();
    rgba_t c = over(clear, rgb(0.1f, 0.12f, 0.14f, 0.45f), cover(sd_circle(x, y, 32, 32, 30)));
    c = shape(c, std::fabs(sd_circle(x, y, 32, 32, 27)) - 1.5f, rgb(0.85f, 0.82f, 0.72f), 1.0f);
    for (int i = 0; i < 8; ++i) {
        const float a = 0.7853982f * static_cast<float>(i);
        const float inner = i % 2 == 0 ? 20.0f : 23.0f;
        c = over(c, rgb(0.85f, 0.82f, 0.72f),
                 cover(sd_segment(x, y, 32 + inner * std::sin(a), 32 + inner * std::cos(a), 32 + 26 * std::sin(a),
                                  32 + 26 * std::cos(a), 1.2f)));
    }
    const float north[6] = {32, 8, 38, 32, 26, 32};
    const float south[6] = {32, 56, 38, 32, 26, 32};
    c = shape(c, sd_polygon(x, y, south, 3), rgb(0.9f, 0.9f, 0.88f), 1.5f);
    c = shape(c, sd_polygon(x, y, north, 3), rgb(0.88f, 0.16f, 0.12f), 1.5f);
    return over(c, ink, cover(sd_circle(x, y, 32, 32, 2.5f)));
}

}  // namespace

void texture_pictures(std::vector<texture_entry_t>* out)
{
    const texture_entry_t all[] = {
        {"ui/m_gold", 64, 64, false, medal_gold},
        {"ui/m_silver", 64, 64, false, medal_silver},
        {"ui/m_bronze", 64, 64, false, medal_bronze},
        {"ui/a_joker", 64, 64, false, joker},
        {"ui/a_joker_empty", 64, 64, false, joker_empty},
        {"ui/b_animal", 64, 64, false, tagged_animal},
        {"ui/b_sniper", 64, 64, false, bonus_sniper},
        {"ui/b_stealth", 64, 64, false, bonus_stealth},
        {"ui/b_sharpshoot", 64, 64, false, bonus_sharpshooter},
        {"ui/b_timelimit", 64, 64, false, bonus_timelimit},
        {"ui/b_vitalhit", 64, 64, false, bonus_vitalhit},
        {"ui/b_vitalhead", 64, 64, false, bonus_vitalhead},
        {"ui/b_vitalheart", 64, 64, false, bonus_vitalheart},
        {"ui/b_vitallungs", 64, 64, false, bonus_vitallungs},
        {"ui/b_vitalspine", 64, 64, false, bonus_vitalspine},
        {"ui/b_checkpoint", 64, 64, false, bonus_checkpoint},
        {"ui/archery_closeup_window", 128, 128, false, closeup_window},
        {"ui/slots/deer_empty", 64, 64, false, slot_empty},
        {"ui/slots/deer_full", 64, 64, false, slot_full},
        {"ui/slots/deer_glow", 64, 64, false, slot_glow},
        {"ui/icon/rifle_scoped", 128, 64, false, rifle_scoped},
        {"ui/icon/rifle_open", 128, 64, false, rifle_open},
        {"ui/icon/recurve", 128, 64, false, recurve},
        {"ui/icon/grunt_call", 64, 64, false, grunt_call},
        {"ui/icon/rattle_call", 64, 64, false, rattle_call},
        {"ui/icon/cover_scent", 64, 64, false, cover_scent},
        {"ui/icon/doe_scent", 64, 64, false, doe_scent},
        {"ui/icon/binoculars", 64, 64, false, binoculars_plain},
        {"ui/icon/rangefinder", 64, 64, false, rangefinder},
        {"ui/icon/map", 64, 64, false, map_icon},
        {"ui/icon/bait_corn", 64, 64, false, corn},
        {"ui/icon/blind", 64, 64, false, blind_icon},
        {"ui/icon/tree_stand", 64, 64, false, tree_stand},
        {"ui/icon/scope_4x", 64, 64, false, scope_4x},
        {"ui/icon/sp_scope", 64, 64, false, spotting_scope},
        {"ui/icon/atv", 64, 64, false, atv_icon},
        {"ui/icon/horse", 64, 64, false, horse_icon},
        {"ui/minigames/archeryrange", 64, 64, false, mini_archery},
        {"ui/minigames/squirrelbash", 64, 64, false, mini_squirrel},
        {"ui/minigames/madhunt", 64, 64, false, mini_madhunt},
        {"ui/minigames/eagleflak", 64, 64, false, mini_eagleflak},
        {"ui/minigames/deerdrive", 64, 64, false, mini_deerdrive},
        {"ui/hunter_portrait", 128, 128, false, hunter_portrait},
        {"ui/hud/wind_arrow", 64, 64, false, wind_arrow},
        {"ui/hud/compass", 64, 64, false, compass},
    };
    out->insert(out->end(), std::begin(all), std::end(all));
}
