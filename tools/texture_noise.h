// The texture tool's drawing kit: colours, noise that repeats over the unit square (so that a
// texture built from it tiles), and anti-aliased shapes by signed distance.
#pragma once

#include <cstdint>

// A colour with alpha, each channel 0..1.
struct rgba_t {
    float r = 0, g = 0, b = 0, a = 1;
};

// One texel to paint: its centre in the unit square (u across, v down) and the image's size.
struct texel_t {
    float u = 0, v = 0;   // (x + 0.5) / width, (y + 0.5) / height
    int width = 1, height = 1;
    float x() const { return u * static_cast<float>(width); }    // pixels from the left edge
    float y() const { return v * static_cast<float>(height); }   // pixels from the top edge
};

rgba_t rgb(float r, float g, float b, float a = 1.0f);
rgba_t mix(const rgba_t& a, const rgba_t& b, float t);      // a at 0, b at 1; alpha mixed too
rgba_t scale(const rgba_t& c, float k);                     // rgb times k, alpha kept
rgba_t over(const rgba_t& below, const rgba_t& above, float coverage);   // above laid over below
float clamp01(float x);
float smooth(float edge0, float edge1, float x);            // smoothstep

// Value noise in [0, 1] with pu x pv lattice cells over the unit square: periodic in u and v
// with period 1, so noise at u = 0 and u = 1 agree.
float noise(float u, float v, int pu, int pv, uint32_t seed);
// Octaves of noise, each with twice the cells and half the weight of the one before; [0, 1].
float fbm(float u, float v, int pu, int pv, int octaves, uint32_t seed);
// Ridges where the noise crosses its middle: 1 on the ridge, 0 far from it.
float ridge(float u, float v, int pu, int pv, int octaves, uint32_t seed);
// Cells of pu x pv random points over the unit square (wrapping): the distance to the nearest
// point, in cell widths, and the gap between the nearest two distances.
struct cells_t {
    float nearest = 0;   // [0, ~1]
    float edge = 0;      // 0 on the border between two cells
    uint32_t id = 0;     // a number of the nearest cell, for per-cell colour
};
cells_t cells(float u, float v, int pu, int pv, uint32_t seed);
// A number in [0, 1] from an integer and a seed.
float hash01(uint32_t n, uint32_t seed);

// Signed distances in pixels (negative inside).
float sd_circle(float x, float y, float cx, float cy, float r);
float sd_box(float x, float y, float cx, float cy, float half_w, float half_h, float round = 0.0f);
float sd_segment(float x, float y, float ax, float ay, float bx, float by, float half_width);
float sd_ellipse(float x, float y, float cx, float cy, float rx, float ry);
// A polygon of count corners (x, y pairs), either winding.
float sd_polygon(float x, float y, const float* corners, int count);
// How much of a pixel a shape at signed distance d covers: 1 inside, 0 outside, a ramp over
// one pixel at the edge.
float cover(float d);
