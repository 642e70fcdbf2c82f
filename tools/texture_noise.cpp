/*
 * Supplies the arithmetic for painting texels: colour blending, repeatable noise and signed
 * distances to shapes. Noise starts from integer hashes of lattice points, which are wrapped to a
 * period, blended by noise() and summed in octaves by fbm(). The shape functions return negative
 * values inside and positive outside, which cover() turns into a coverage that over() accepts.
 * Nothing is stored between calls, so a texel depends only on its arguments.
 */
#include "tools/texture_noise.h"

#include <algorithm>
#include <cmath>

rgba_t rgb(float r, float g, float b, float a) { return {r, g, b, a}; }

// t is not clamped, so values outside 0 to 1 extrapolate, alpha included.
rgba_t mix(const rgba_t& a, const rgba_t& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

rgba_t scale(const rgba_t& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Colours are not premultiplied by alpha, hence the division by the resulting alpha; a fully
// transparent result returns early to avoid dividing by zero.
rgba_t over(const rgba_t& below, const rgba_t& above, float coverage)
{
    const float k = clamp01(coverage) * above.a;
    const float a = k + below.a * (1.0f - k);
    if (a <= 0.0f) return {0, 0, 0, 0};
    auto ch = [&](float lo, float hi) { return (hi * k + lo * below.a * (1.0f - k)) / a; };
    return {ch(below.r, above.r), ch(below.g, above.g), ch(below.b, above.b), a};
}

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

float smooth(float edge0, float edge1, float x)
{
    const float t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

namespace {

uint32_t mix_bits(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// The unsigned casts make overflow wrap predictably, even for negative coordinates.
uint32_t hash2(int x, int y, uint32_t seed)
{
    return mix_bits(static_cast<uint32_t>(x) * 0x9e3779b1u ^ mix_bits(static_cast<uint32_t>(y) + seed * 0x85ebca6bu));
}

// C++ remainders keep the sign, so the period is added back: -1 with period 4 gives 3. The period
// must not be zero.
int wrap(int i, int period) { return ((i % period) + period) % period; }

float lattice(int x, int y, int pu, int pv, uint32_t seed)
{
    return static_cast<float>(hash2(wrap(x, pu), wrap(y, pv), seed) >> 8) / 16777215.0f;
}

float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

}  // namespace

float hash01(uint32_t n, uint32_t seed) { return static_cast<float>(mix_bits(n ^ mix_bits(seed)) >> 8) / 16777215.0f; }

// At whole pu and pv, u = 0 and u = 1 read the same wrapped lattice column, so the pattern tiles.
float noise(float u, float v, int pu, int pv, uint32_t seed)
{
    const float x = u * static_cast<float>(pu), y = v * static_cast<float>(pv);
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = fade(x - static_cast<float>(x0)), fy = fade(y - static_cast<float>(y0));
    const float a = lattice(x0, y0, pu, pv, seed), b = lattice(x0 + 1, y0, pu, pv, seed);
    const float c = lattice(x0, y0 + 1, pu, pv, seed), d = lattice(x0 + 1, y0 + 1, pu, pv, seed);
    const float top = a + (b - a) * fx, bottom = c + (d - c) * fx;
    return top + (bottom - top) * fy;
}

float fbm(float u, float v, int pu, int pv, int octaves, uint32_t seed)
{
    float sum = 0.0f, weight = 0.5f, total = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        // Doubling the periods keeps each octave tileable, and the changed seed stops octaves
        // repeating one pattern.
        sum += weight * noise(u, v, pu << o, pv << o, seed + static_cast<uint32_t>(o) * 101u);
        total += weight;
        weight *= 0.5f;
    }
    // Dividing by the weights used, 0.875 for three octaves, keeps the range 0 to 1.
    return total > 0.0f ? sum / total : 0.0f;
}

float ridge(float u, float v, int pu, int pv, int octaves, uint32_t seed)
{
    // Peaks at 1 where fbm is 0.5 and falls to 0 at either extreme.
    return 1.0f - std::fabs(2.0f * fbm(u, v, pu, pv, octaves, seed) - 1.0f);
}

cells_t cells(float u, float v, int pu, int pv, uint32_t seed)
{
    const float x = u * static_cast<float>(pu), y = v * static_cast<float>(pv);
    const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    float first = 1e9f, second = 1e9f;
    uint32_t id = 0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            const int gx = cx + i, gy = cy + j;
            // The hash uses wrapped cells so edges match, while the distance below needs the
            // unwrapped position.
            const uint32_t h = hash2(wrap(gx, pu), wrap(gy, pv), seed);
            const float px = static_cast<float>(gx) + static_cast<float>(h & 0xFFFF) / 65535.0f;
            const float py = static_cast<float>(gy) + static_cast<float>(h >> 16) / 65535.0f;
            const float d = std::hypot(x - px, y - py);
            if (d < first) {
                second = first;
                first = d;
                id = static_cast<uint32_t>(wrap(gx, pu) + wrap(gy, pv) * pu);
            } else if (d < second) {
                second = d;
            }
        }
    // The second value falls to 0 on the border between two cells.
    return {first, second - first, id};
}

float sd_circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

float sd_box(float x, float y, float cx, float cy, float half_w, float half_h, float round)
{
    // The box shrinks by the corner radius here and regains it in the final subtraction.
    const float dx = std::fabs(x - cx) - (half_w - round), dy = std::fabs(y - cy) - (half_h - round);
    const float outside = std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f));
    return outside + std::min(std::max(dx, dy), 0.0f) - round;
}

float sd_segment(float x, float y, float ax, float ay, float bx, float by, float half_width)
{
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    // A zero-length segment becomes a circle around its first end.
    const float t = len2 > 0.0f ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - dx * t, py - dy * t) - half_width;
}

float sd_ellipse(float x, float y, float cx, float cy, float rx, float ry)
{
    // The distance scaled back by the smaller radius: exact on the axes, close enough for
    // icons elsewhere.
    const float nx = (x - cx) / rx, ny = (y - cy) / ry;
    return (std::sqrt(nx * nx + ny * ny) - 1.0f) * std::min(rx, ry);
}

float sd_polygon(float x, float y, const float* corners, int count)
{
    float d = 1e9f;
    bool inside = false;
    // j starts at the last corner, which closes the outline.
    for (int i = 0, j = count - 1; i < count; j = i++) {
        const float xi = corners[2 * i], yi = corners[2 * i + 1], xj = corners[2 * j], yj = corners[2 * j + 1];
        d = std::min(d, sd_segment(x, y, xi, yi, xj, yj, 0.0f));
        // Each edge crossed to the right flips inside; the first test also rules out yi equal to
        // yj, so the division is defined.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside ? -d : d;
}

// Coverage ramps over one unit of distance: -0.5 gives 1, 0 gives 0.5 and 0.5 gives 0.
float cover(float d) { return clamp01(0.5f - d); }
