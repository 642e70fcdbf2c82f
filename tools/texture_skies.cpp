// The textures of the sky drum and its clouds, water, the effects' sprites, the decals and the
// fallback. Sprites and decals are pictures on a transparent ground, clear at their edges.
#include <cmath>

#include "tools/texture_catalogue.h"

namespace {

constexpr float two_pi = 6.2831853f;

// The sky drum's colours; its vertex colours (the daylight) tint them, white at noon.
const rgba_t zenith = rgb(0.30f, 0.50f, 0.86f);
const rgba_t horizon = rgb(0.66f, 0.76f, 0.90f);
const rgba_t mist = rgb(0.52f, 0.57f, 0.60f);
constexpr float horizon_v = 0.77f;   // the horizon on the lower ring: 170 of its 220 units down

// Distance from the centre of a picture, 1 at the middle of its edges.
float radius(const texel_t& t) { return std::hypot(2.0f * t.u - 1.0f, 2.0f * t.v - 1.0f); }
float angle(const texel_t& t) { return std::atan2(2.0f * t.v - 1.0f, 2.0f * t.u - 1.0f); }

// The upper ring and the top cap: one colour down the texture (the cap reads it at both ends),
// faint streaks of high haze across it.
rgba_t sky_up(const texel_t& t)
{
    const float streaks = fbm(t.u, t.v, 4, 2, 3, 301);
    return mix(zenith, horizon, 0.18f * smooth(0.5f, 0.9f, streaks));
}

// The lower ring: from the upper ring's blue at the top to pale haze at the horizon and mist
// below it, with banks of far cloud just above the horizon; it repeats across.
rgba_t sky_side(const texel_t& t)
{
    rgba_t c = mix(zenith, horizon, smooth(0.0f, horizon_v, t.v));
    const float band = smooth(0.3f, 0.6f, t.v) * (1.0f - smooth(0.7f, horizon_v, t.v));
    const float bank = smooth(0.5f, 0.75f, fbm(t.u, t.v, 8, 4, 4, 302));
    c = mix(c, rgb(0.95f, 0.95f, 0.97f), band * bank * 0.8f);
    return mix(c, mist, smooth(horizon_v, horizon_v + 0.08f, t.v));
}

rgba_t sky_down(const texel_t& t) { return mix(mist, rgb(0.42f, 0.45f, 0.40f), t.v); }

// Clouds: white, thicker where the noise is high, a little grey where they are thickest.
rgba_t clouds(const texel_t& t, int cells_u, int cells_v, float from, float to, float most, uint32_t seed)
{
    const float density = fbm(t.u, t.v, cells_u, cells_v, 5, seed);
    const float a = smooth(from, to, density);
    return rgb(1.0f - 0.2f * a, 1.0f - 0.2f * a, 1.0f - 0.15f * a, a * most);
}
rgba_t clouds_low(const texel_t& t) { return clouds(t, 4, 4, 0.42f, 0.72f, 1.0f, 311); }
rgba_t clouds_high(const texel_t& t) { return clouds(t, 2, 8, 0.45f, 0.8f, 0.7f, 312); }

rgba_t haze_up(const texel_t&) { return rgb(1, 1, 1, 0.1f); }
rgba_t haze_side(const texel_t& t) { return rgb(1, 1, 1, 0.45f * smooth(0.2f, horizon_v, t.v)); }

rgba_t water(const texel_t& t)
{
    const float waves = fbm(t.u + 0.05f * std::sin(two_pi * t.v), t.v, 4, 8, 4, 321);
    // The water program tints it blue-green and makes it two thirds opaque.
    return mix(rgb(0.22f, 0.36f, 0.40f), rgb(0.45f, 0.60f, 0.64f), waves);
}

// ---- sprites ----

rgba_t sun(const texel_t& t) { return rgb(1.0f, 0.98f, 0.88f, 1.0f - smooth(0.55f, 0.7f, radius(t))); }

rgba_t halo(const texel_t& t)
{
    const float d = clamp01(1.0f - radius(t));
    return rgb(1, 1, 1, d * d);
}

rgba_t flash(const texel_t& t)
{
    const float d = radius(t);
    const float rays = std::pow(std::fabs(std::cos(3.0f * angle(t))), 8.0f) * clamp01(1.0f - d);
    const float core = clamp01(1.0f - 2.0f * d);
    return rgb(1.0f, 0.92f, 0.6f, clamp01(core + rays));
}

rgba_t dust(const texel_t& t)
{
    const float d = radius(t) * (0.85f + 0.3f * noise(t.u, t.v, 4, 4, 331));
    return rgb(1, 1, 1, clamp01(1.0f - d * d));
}

rgba_t rain(const texel_t& t)
{
    const float across = 1.0f - smooth(0.0f, 0.4f, std::fabs(2.0f * t.u - 1.0f));
    return rgb(1, 1, 1, across * std::sin(3.14159265f * t.v));
}

rgba_t snow(const texel_t& t) { return rgb(1, 1, 1, 1.0f - smooth(0.4f, 0.9f, radius(t))); }

rgba_t ripple(const texel_t& t)
{
    const float ring = 1.0f - smooth(0.0f, 0.12f, std::fabs(radius(t) - 0.75f));
    return rgb(1, 1, 1, ring);
}

rgba_t foam(const texel_t& t)
{
    const float bubbles = smooth(0.45f, 0.7f, fbm(t.u, t.v, 8, 8, 3, 341));
    return rgb(1, 1, 1, bubbles * (1.0f - smooth(0.7f, 1.0f, radius(t))));
}

// ---- decals ----

// The blob shadow: its darkness is its colour, which the shadow shader takes off the ground
// (destination times one minus source): a soft disc, 55% dark at its middle, clear at its rim.
rgba_t shadow(const texel_t& t) { return scale(rgb(1, 1, 1), 0.55f * (1.0f - smooth(0.3f, 0.95f, radius(t)))); }

// An irregular blot of a colour: ragged by noise around its edge.
rgba_t blot(const texel_t& t, const rgba_t& colour, float size, uint32_t seed)
{
    const float ragged = 0.8f + 0.4f * noise(t.u, t.v, 6, 6, seed);
    const float a = 1.0f - smooth(size * ragged - 0.08f, size * ragged, radius(t));
    return rgb(colour.r, colour.g, colour.b, a * colour.a);
}

rgba_t blood_drop(const texel_t& t) { return blot(t, rgb(0.45f, 0.03f, 0.03f, 0.9f), 0.55f, 351); }
rgba_t nogore_drop(const texel_t& t) { return blot(t, rgb(0.30f, 0.25f, 0.18f, 0.75f), 0.55f, 352); }

rgba_t blood_splash(const texel_t& t)
{
    rgba_t c = blot(t, rgb(0.40f, 0.02f, 0.02f, 0.9f), 0.45f, 353);
    // Droplets flung out round the splash.
    const cells_t drops = cells(t.u, t.v, 6, 6, 354);
    const float drop = (1.0f - smooth(0.12f, 0.2f, drops.nearest)) * (hash01(drops.id, 355) > 0.5f ? 1.0f : 0.0f);
    c.a = std::max(c.a, 0.9f * drop * (1.0f - smooth(0.6f, 0.95f, radius(t))));
    return c;
}

rgba_t blood_hole(const texel_t& t)
{
    const float d = radius(t);
    return rgb(0.35f - 0.25f * (1.0f - d), 0.02f, 0.02f, 1.0f - smooth(0.6f, 0.9f, d));
}

rgba_t bullet_hole(const texel_t& t)
{
    const float d = radius(t);
    const float dark = 1.0f - smooth(0.2f, 0.35f, d);
    return rgb(0.08f * (1.0f - dark), 0.07f * (1.0f - dark), 0.06f * (1.0f - dark), 0.9f * (1.0f - smooth(0.6f, 0.85f, d)));
}

rgba_t paper_hole(const texel_t& t)
{
    const float torn = 0.55f + 0.15f * noise(t.u, t.v, 8, 8, 361);
    return rgb(0, 0, 0, 1.0f - smooth(torn - 0.05f, torn + 0.05f, radius(t)));
}

// A deer's print: the two halves of the cloven hoof, pointed at the front (the top).
rgba_t spoor(const texel_t& t)
{
    const float x = t.x(), y = t.y(), w = static_cast<float>(t.width);
    const float left = sd_ellipse(x, y, 0.36f * w, 0.5f * w, 0.11f * w, 0.3f * w);
    const float right = sd_ellipse(x, y, 0.64f * w, 0.5f * w, 0.11f * w, 0.3f * w);
    const float print = std::min(left, right);
    return rgb(0.15f, 0.12f, 0.08f, 0.75f * clamp01(0.5f - print / 2.0f));
}

// The fallback: a magenta and black checker nobody takes for a real surface.
rgba_t not_found(const texel_t& t)
{
    const int cx = static_cast<int>(t.u * 8.0f), cy = static_cast<int>(t.v * 8.0f);
    return (cx + cy) % 2 ? rgb(0, 0, 0) : rgb(1, 0, 1);
}

}  // namespace

void texture_skies(std::vector<texture_entry_t>* out)
{
    const texture_entry_t all[] = {
        {"sky/up", 256, 64, true, sky_up},
        {"sky/side", 256, 256, false, sky_side},
        {"sky/down", 32, 32, false, sky_down},
        {"sky/clouds_low", 256, 256, true, clouds_low},
        {"sky/clouds_high", 256, 256, true, clouds_high},
        {"sky/haze_up", 16, 16, true, haze_up},
        {"sky/haze_side", 16, 128, false, haze_side},
        {"water/surface", 128, 128, true, water},
        {"effects/sun", 64, 64, false, sun},
        {"effects/halo", 64, 64, false, halo},
        {"effects/flash", 64, 64, false, flash},
        {"effects/dust", 64, 64, false, dust},
        {"effects/rain", 16, 64, false, rain},
        {"effects/snow", 32, 32, false, snow},
        {"effects/ripple", 64, 64, false, ripple},
        {"effects/foam", 64, 64, false, foam},
        {"decals/shadow", 64, 64, false, shadow},
        {"decals/blood_drop", 64, 64, false, blood_drop},
        {"decals/blood_splash", 64, 64, false, blood_splash},
        {"decals/blood_hole", 32, 32, false, blood_hole},
        {"decals/bullet_hole", 32, 32, false, bullet_hole},
        {"decals/paper_hole", 32, 32, false, paper_hole},
        {"decals/spoor", 64, 64, false, spoor},
        {"decals/nogore_drop", 64, 64, false, nogore_drop},
        {"builtin/notfound", 64, 64, true, not_found},
    };
    out->insert(out->end(), std::begin(all), std::end(all));
}
