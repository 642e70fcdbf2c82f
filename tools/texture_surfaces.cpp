// The textures of surfaces that tile: the ground, plants, animals, scenery, the hunter's gear
// and vehicles. Fine detail stays low in contrast, so that a texture seen far off and drawn
// without mipmaps does not shimmer. The ground's are lighter than the others: the sun lights it
// and its light map darkens it again.
#include <algorithm>
#include <cmath>

#include "tools/texture_catalogue.h"

namespace {

constexpr float two_pi = 6.2831853f;

// Brightness varied by a fine noise: k in [1 - amount, 1 + amount].
rgba_t grain(const rgba_t& c, float n, float amount) { return scale(c, 1.0f + amount * (2.0f * n - 1.0f)); }

// ---- ground ----

rgba_t grass(const texel_t& t)
{
    const float patches = fbm(t.u, t.v, 4, 4, 4, 11);
    const float dry = smooth(0.6f, 0.85f, fbm(t.u, t.v, 2, 2, 3, 13));
    const float blades = fbm(t.u, t.v, 64, 16, 2, 12);
    rgba_t c = mix(rgb(0.30f, 0.50f, 0.13f), rgb(0.50f, 0.68f, 0.22f), smooth(0.2f, 0.8f, patches));
    c = mix(c, rgb(0.68f, 0.66f, 0.36f), dry * 0.5f);
    return grain(c, blades, 0.15f);
}

// The dirt's alpha marks where it shows through the grass on the ground between the two: blotches
// about a quarter of the texture across, so that a band one texture wide shows both.
rgba_t dirt(const texel_t& t)
{
    const float n = fbm(t.u, t.v, 4, 4, 5, 21);
    const cells_t pebble = cells(t.u, t.v, 16, 16, 22);
    rgba_t c = mix(rgb(0.46f, 0.35f, 0.23f), rgb(0.68f, 0.54f, 0.37f), smooth(0.2f, 0.8f, n));
    const float stone = 1.0f - smooth(0.22f, 0.34f, pebble.nearest);
    c = mix(c, scale(rgb(0.72f, 0.67f, 0.60f), 0.8f + 0.4f * hash01(pebble.id, 23)), stone * 0.55f);
    c = grain(c, noise(t.u, t.v, 64, 64, 25), 0.08f);
    c.a = smooth(0.4f, 0.6f, fbm(t.u, t.v, 4, 4, 4, 24));
    return c;
}

rgba_t rock(const texel_t& t)
{
    const float n = fbm(t.u, t.v, 4, 4, 5, 31);
    const cells_t slab = cells(t.u, t.v, 6, 6, 32);
    rgba_t c = mix(rgb(0.50f, 0.49f, 0.46f), rgb(0.80f, 0.78f, 0.74f), smooth(0.15f, 0.85f, n));
    c = scale(c, 0.9f + 0.2f * hash01(slab.id, 33));
    c = scale(c, 1.0f - 0.45f * (1.0f - smooth(0.0f, 0.08f, slab.edge)));
    const float lichen = smooth(0.68f, 0.8f, fbm(t.u, t.v, 8, 8, 3, 34));
    return mix(c, rgb(0.52f, 0.54f, 0.30f), lichen * 0.5f);
}

// ---- plants ----

rgba_t bark(const texel_t& t)
{
    const float furrows = ridge(t.u, t.v, 10, 2, 3, 41);
    const float n = fbm(t.u, t.v, 4, 4, 3, 42);
    rgba_t c = mix(rgb(0.17f, 0.12f, 0.08f), rgb(0.44f, 0.35f, 0.26f), furrows * furrows);
    return grain(c, n, 0.15f);
}

rgba_t needles(const texel_t& t)
{
    const float clumps = fbm(t.u, t.v, 4, 4, 3, 51);
    const float strokes = noise(t.u + t.v, t.v, 32, 16, 52);
    rgba_t c = mix(rgb(0.07f, 0.18f, 0.08f), rgb(0.20f, 0.36f, 0.15f), smooth(0.25f, 0.8f, clumps));
    return grain(c, strokes, 0.2f);
}

rgba_t fern(const texel_t& t)
{
    const float veins = 0.5f + 0.5f * std::sin(two_pi * (8.0f * t.u + 4.0f * t.v));
    const float n = fbm(t.u, t.v, 4, 4, 3, 61);
    rgba_t c = mix(rgb(0.17f, 0.36f, 0.10f), rgb(0.34f, 0.54f, 0.19f), n);
    return scale(c, 0.85f + 0.2f * veins);
}

// A pine seen from afar: a crown of drooping tiers over a short trunk, clear around it.
rgba_t pine_far(const texel_t& t)
{
    const float x = std::fabs(t.u - 0.5f) * 2.0f;   // 0 on the axis, 1 at the sides
    const float tiers = t.v * 5.0f - std::floor(t.v * 5.0f);
    const float reach = clamp01((t.v - 0.03f) / 0.85f) * (0.75f + 0.25f * tiers);
    const float ragged = 0.9f + 0.2f * noise(t.u, t.v, 16, 32, 53);
    const float crown = t.v < 0.9f ? 1.0f - smooth(reach * ragged - 0.04f, reach * ragged, x) : 0.0f;
    const float trunk = t.v > 0.8f && x < 0.08f ? 1.0f : 0.0f;
    rgba_t c = mix(rgb(0.07f, 0.18f, 0.08f), rgb(0.18f, 0.33f, 0.14f), fbm(t.u, t.v, 8, 16, 2, 54) * (1.0f - 0.5f * tiers));
    if (crown <= 0.0f && trunk > 0.0f) c = rgb(0.30f, 0.22f, 0.15f);
    c.a = std::max(crown, trunk);
    return c;
}

rgba_t grass_blades(const texel_t& t)
{
    const float stripes = noise(t.u, t.v, 16, 2, 71);
    rgba_t c = mix(rgb(0.38f, 0.52f, 0.17f), rgb(0.20f, 0.34f, 0.09f), 0.5f + 0.5f * std::sin(two_pi * t.v));
    return grain(c, stripes, 0.2f);
}

rgba_t flower(const texel_t& t)
{
    const float n = fbm(t.u, t.v, 4, 4, 3, 72);
    return mix(rgb(0.92f, 0.78f, 0.18f), rgb(0.95f, 0.55f, 0.12f), smooth(0.55f, 0.8f, n));
}

// ---- animals ----

rgba_t deer_body(const texel_t& t)
{
    const float tone = fbm(t.u, t.v, 4, 4, 4, 81);
    const float hair = noise(t.u, t.v, 8, 64, 82);
    rgba_t c = mix(rgb(0.40f, 0.26f, 0.15f), rgb(0.58f, 0.40f, 0.23f), smooth(0.2f, 0.8f, tone));
    c = mix(c, rgb(0.50f, 0.45f, 0.40f), 0.15f * smooth(0.6f, 0.9f, fbm(t.u, t.v, 8, 8, 2, 83)));
    return grain(c, hair, 0.12f);
}

rgba_t deer_belly(const texel_t& t)
{
    return grain(rgb(0.84f, 0.79f, 0.70f), fbm(t.u, t.v, 8, 32, 2, 84), 0.08f);
}

rgba_t deer_face(const texel_t& t)
{
    const float tone = fbm(t.u, t.v, 4, 4, 3, 85);
    rgba_t c = mix(rgb(0.36f, 0.27f, 0.19f), rgb(0.52f, 0.40f, 0.28f), tone);
    return grain(c, noise(t.u, t.v, 16, 48, 86), 0.1f);
}

rgba_t deer_legs(const texel_t& t)
{
    const float tone = fbm(t.u, t.v, 4, 8, 3, 87);
    return grain(mix(rgb(0.18f, 0.14f, 0.11f), rgb(0.34f, 0.27f, 0.20f), tone), noise(t.u, t.v, 8, 48, 88), 0.1f);
}

rgba_t antler(const rgba_t& dark, const rgba_t& light, const texel_t& t)
{
    const float grooves = ridge(t.u, t.v, 8, 2, 3, 91);
    return grain(mix(dark, light, grooves), fbm(t.u, t.v, 16, 16, 2, 92), 0.1f);
}
// The paler antler is weathered bone brown, about as bright as the deer's coat, so that it is lit
// as the body is and never shines grey-white against him in a dim light.
rgba_t antler_pale(const texel_t& t) { return antler(rgb(0.34f, 0.28f, 0.20f), rgb(0.54f, 0.47f, 0.36f), t); }
rgba_t antler_dark(const texel_t& t) { return antler(rgb(0.30f, 0.22f, 0.14f), rgb(0.52f, 0.42f, 0.30f), t); }

rgba_t hare_fur(const texel_t& t)
{
    const float tone = fbm(t.u, t.v, 4, 4, 3, 101);
    const float tips = smooth(0.7f, 0.85f, noise(t.u, t.v, 48, 48, 102));
    rgba_t c = mix(rgb(0.44f, 0.33f, 0.22f), rgb(0.60f, 0.48f, 0.33f), tone);
    return mix(c, rgb(0.15f, 0.12f, 0.10f), tips * 0.4f);
}

rgba_t hare_tail(const texel_t& t) { return grain(rgb(0.92f, 0.90f, 0.86f), fbm(t.u, t.v, 8, 8, 2, 103), 0.05f); }

// Feathers: overlapping cells, each a little lighter towards its edge.
rgba_t feathers(const rgba_t& base, const rgba_t& sheen, const texel_t& t, uint32_t seed)
{
    const cells_t f = cells(t.u, t.v, 8, 8, seed);
    const float vane = smooth(0.0f, 0.6f, f.nearest);
    return scale(mix(base, sheen, vane * 0.7f), 0.9f + 0.2f * hash01(f.id, seed + 1));
}
rgba_t crow(const texel_t& t) { return feathers(rgb(0.05f, 0.05f, 0.07f), rgb(0.14f, 0.15f, 0.22f), t, 111); }
rgba_t bird_feathers(const texel_t& t) { return feathers(rgb(0.30f, 0.25f, 0.21f), rgb(0.45f, 0.40f, 0.34f), t, 113); }
rgba_t bird_beak(const texel_t& t) { return grain(rgb(0.62f, 0.55f, 0.30f), fbm(t.u, t.v, 4, 4, 2, 115), 0.1f); }

rgba_t horse_coat(const texel_t& t)
{
    const float tone = fbm(t.u, t.v, 4, 4, 4, 121);
    return grain(mix(rgb(0.34f, 0.18f, 0.09f), rgb(0.50f, 0.29f, 0.14f), tone), noise(t.u, t.v, 8, 64, 122), 0.1f);
}

// ---- scenery ----

// Boards across the texture, four to a repeat, with grain along them and a dark seam between.
rgba_t wood(const texel_t& t)
{
    const float board = std::floor(t.v * 4.0f);
    const float along = fbm(t.u + 0.37f * board, t.v, 2, 32, 3, 131);
    const float seam = smooth(0.43f, 0.49f, std::fabs(t.v * 4.0f - board - 0.5f));
    rgba_t c = mix(rgb(0.34f, 0.24f, 0.14f), rgb(0.55f, 0.42f, 0.27f), along);
    c = scale(c, 0.9f + 0.2f * hash01(static_cast<uint32_t>(board), 132));
    return scale(c, 1.0f - 0.5f * seam);
}

rgba_t metal(const texel_t& t)
{
    const float brushed = noise(t.u, t.v, 2, 64, 141);
    const float rust = smooth(0.7f, 0.85f, fbm(t.u, t.v, 4, 4, 4, 142));
    rgba_t c = grain(rgb(0.38f, 0.39f, 0.41f), brushed, 0.08f);
    return mix(c, rgb(0.42f, 0.25f, 0.14f), rust * 0.6f);
}

rgba_t stone(const texel_t& t)
{
    const float n = fbm(t.u, t.v, 4, 4, 5, 151);
    const float speck = smooth(0.75f, 0.85f, noise(t.u, t.v, 64, 64, 152));
    rgba_t c = mix(rgb(0.40f, 0.39f, 0.37f), rgb(0.60f, 0.58f, 0.55f), n);
    return mix(c, rgb(0.20f, 0.20f, 0.20f), speck * 0.4f);
}

rgba_t lamp_day(const texel_t& t) { return mix(rgb(0.16f, 0.19f, 0.24f), rgb(0.30f, 0.34f, 0.40f), t.v); }
rgba_t lamp_night(const texel_t& t) { return mix(rgb(1.0f, 0.95f, 0.75f), rgb(1.0f, 0.8f, 0.5f), t.v); }

// Blocks of stone in rows, half a block offset each row, with mortar between.
rgba_t blocks(const texel_t& t)
{
    const float row = std::floor(t.v * 4.0f);
    const float shifted = t.u * 2.0f + (static_cast<int>(row) % 2 ? 0.5f : 0.0f);
    const float col = std::floor(shifted);
    const float block = std::fmod(col, 2.0f);   // the block across the right edge is the first one
    const float dx = std::fabs(shifted - col - 0.5f), dy = std::fabs(t.v * 4.0f - row - 0.5f);
    const float mortar = std::max(smooth(0.46f, 0.49f, dx), smooth(0.42f, 0.47f, dy));
    rgba_t c = mix(rgb(0.52f, 0.50f, 0.46f), rgb(0.66f, 0.64f, 0.60f), fbm(t.u, t.v, 4, 4, 4, 161));
    c = scale(c, 0.92f + 0.16f * hash01(static_cast<uint32_t>(row * 8 + block), 162));
    return mix(c, rgb(0.36f, 0.34f, 0.31f), mortar);
}

// ---- the hunter's gear and vehicles ----

rgba_t gun_metal(const texel_t& t) { return grain(rgb(0.15f, 0.16f, 0.19f), noise(t.u, t.v, 2, 64, 181), 0.12f); }

rgba_t walnut(const texel_t& t)
{
    const float figure = fbm(t.u, t.v + 0.1f * std::sin(two_pi * t.u), 2, 4, 3, 182);
    return mix(rgb(0.24f, 0.12f, 0.06f), rgb(0.45f, 0.27f, 0.13f), figure);
}

rgba_t matte_black(const texel_t& t) { return grain(rgb(0.08f, 0.08f, 0.09f), fbm(t.u, t.v, 16, 16, 2, 183), 0.15f); }

rgba_t bow_wood(const texel_t& t)
{
    const float layers = 0.5f + 0.5f * std::sin(two_pi * (6.0f * t.u + 0.3f * std::sin(two_pi * t.v)));
    return grain(mix(rgb(0.42f, 0.26f, 0.12f), rgb(0.66f, 0.48f, 0.26f), layers), fbm(t.u, t.v, 2, 16, 2, 184), 0.1f);
}

// Woodland camouflage: four colours in blotches of three sizes.
rgba_t camo(const texel_t& t)
{
    rgba_t c = rgb(0.55f, 0.50f, 0.36f);
    c = mix(c, rgb(0.30f, 0.37f, 0.20f), smooth(0.46f, 0.5f, fbm(t.u, t.v, 3, 3, 3, 191)));
    c = mix(c, rgb(0.36f, 0.26f, 0.16f), smooth(0.54f, 0.58f, fbm(t.u, t.v, 4, 4, 3, 192)));
    c = mix(c, rgb(0.10f, 0.10f, 0.08f), smooth(0.62f, 0.66f, fbm(t.u, t.v, 6, 6, 2, 193)));
    return grain(c, noise(t.u, t.v, 64, 64, 194), 0.05f);
}

rgba_t blaze(const texel_t& t) { return grain(rgb(0.95f, 0.42f, 0.05f), fbm(t.u, t.v, 16, 16, 2, 195), 0.08f); }

rgba_t leather(const texel_t& t)
{
    const cells_t pore = cells(t.u, t.v, 24, 24, 196);
    return scale(grain(rgb(0.32f, 0.23f, 0.15f), fbm(t.u, t.v, 4, 4, 3, 197), 0.15f), 0.9f + 0.1f * smooth(0.0f, 0.3f, pore.edge));
}

rgba_t skin(const texel_t& t) { return grain(rgb(0.76f, 0.58f, 0.46f), fbm(t.u, t.v, 4, 4, 3, 198), 0.06f); }

rgba_t brass(const texel_t& t) { return grain(rgb(0.76f, 0.60f, 0.26f), noise(t.u, t.v, 2, 32, 199), 0.1f); }

rgba_t atv_paint(const texel_t& t)
{
    const float scuff = smooth(0.72f, 0.82f, fbm(t.u, t.v, 8, 8, 4, 201));
    return mix(grain(rgb(0.58f, 0.10f, 0.07f), fbm(t.u, t.v, 4, 4, 2, 202), 0.06f), rgb(0.30f, 0.28f, 0.26f), scuff);
}

rgba_t tyre(const texel_t& t)
{
    const float tread = 0.5f + 0.5f * std::sin(two_pi * (16.0f * t.u + 2.0f * std::fabs(t.v - 0.5f)));
    return grain(scale(rgb(0.09f, 0.09f, 0.09f), 0.7f + 0.6f * smooth(0.3f, 0.7f, tread)), noise(t.u, t.v, 32, 32, 203), 0.1f);
}

// ---- target faces and stops ----

rgba_t paper(const texel_t& t) { return grain(rgb(0.90f, 0.89f, 0.84f), fbm(t.u, t.v, 16, 16, 2, 211), 0.04f); }

rgba_t straw(const texel_t& t)
{
    const float stalks = noise(t.u, t.v, 48, 4, 212);
    return mix(rgb(0.62f, 0.52f, 0.26f), rgb(0.86f, 0.76f, 0.44f), stalks);
}

rgba_t clay(const texel_t& t) { return grain(rgb(0.85f, 0.40f, 0.15f), fbm(t.u, t.v, 8, 8, 2, 213), 0.06f); }

// The mini games' animal targets: an eagle's dark brown plumage, a squirrel's red-brown fur.
rgba_t eagle_feathers(const texel_t& t) { return feathers(rgb(0.22f, 0.14f, 0.07f), rgb(0.38f, 0.25f, 0.12f), t, 214); }

rgba_t squirrel_fur(const texel_t& t)
{
    const float tone = fbm(t.u, t.v, 4, 4, 3, 215);
    const float hair = noise(t.u, t.v, 8, 64, 216);
    return grain(mix(rgb(0.50f, 0.22f, 0.08f), rgb(0.70f, 0.36f, 0.15f), tone), hair, 0.12f);
}

}  // namespace

void texture_surfaces(std::vector<texture_entry_t>* out)
{
    const texture_entry_t all[] = {
        {"ground/grass", 256, 256, true, grass},
        {"ground/dirt", 256, 256, true, dirt},
        {"ground/rock", 256, 256, true, rock},
        {"plants/bark", 128, 128, true, bark},
        {"plants/needles", 128, 128, true, needles},
        {"plants/fern", 128, 128, true, fern},
        {"plants/pine_bb", 64, 128, false, pine_far},
        {"grass/blades", 64, 64, true, grass_blades},
        {"grass/flower", 64, 64, true, flower},
        {"animals/deer_body", 128, 128, true, deer_body},
        {"animals/deer_belly", 128, 128, true, deer_belly},
        {"animals/deer_face", 128, 128, true, deer_face},
        {"animals/deer_hooves", 64, 64, true, deer_legs},
        {"animals/antler_pale", 64, 64, true, antler_pale},
        {"animals/antler_dark", 64, 64, true, antler_dark},
        {"animals/hare_fur", 128, 128, true, hare_fur},
        {"animals/hare_tail", 64, 64, true, hare_tail},
        {"animals/crow", 128, 128, true, crow},
        {"animals/bird_feathers", 128, 128, true, bird_feathers},
        {"animals/bird_beak", 32, 32, true, bird_beak},
        {"animals/horse_coat", 128, 128, true, horse_coat},
        {"scenery/wood", 128, 128, true, wood},
        {"scenery/metal", 128, 128, true, metal},
        {"scenery/stone", 128, 128, true, stone},
        {"scenery/lamp_day", 32, 32, false, lamp_day},
        {"scenery/lamp_night", 32, 32, false, lamp_night},
        {"scenery/blocks", 128, 128, true, blocks},
        {"gear/gun_metal", 128, 128, true, gun_metal},
        {"gear/walnut", 128, 128, true, walnut},
        {"gear/matte_black", 64, 64, true, matte_black},
        {"gear/bow_wood", 128, 128, true, bow_wood},
        {"gear/camo", 128, 128, true, camo},
        {"gear/blaze", 64, 64, true, blaze},
        {"gear/leather", 64, 64, true, leather},
        {"gear/skin", 64, 64, true, skin},
        {"gear/brass", 32, 32, true, brass},
        {"vehicles/atv_paint", 128, 128, true, atv_paint},
        {"vehicles/tyre", 128, 128, true, tyre},
        {"targets/paper", 128, 128, true, paper},
        {"targets/straw", 128, 128, true, straw},
        {"targets/clay", 64, 64, true, clay},
        {"targets/eagle_feathers", 128, 128, true, eagle_feathers},
        {"targets/squirrel_fur", 128, 128, true, squirrel_fur},
    };
    out->insert(out->end(), std::begin(all), std::end(all));
}
