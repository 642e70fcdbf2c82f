// Vertex shading of map geometry from a module-wide 256 x 256 grid of value noise: each vertex
// colour is darkened by the grid value under it, so large flat areas do not look uniform.
#pragma once

#include "tolv/types.h"

struct gdt_chunk_t;

constexpr u32 map_shade_size = 256;        // grid cells along each side
constexpr float map_noise_step = 0.5f;     // noise units between grid cells
constexpr float map_shade_scale = 0.008f;  // grid cells per metre

// Module-wide shading settings.
struct map_shade_t {
    float grid[map_shade_size][map_shade_size];   // value noise, filled by fill()
    float strength = 0.25f;                        // how far a grid value darkens [0, 1]
    bool enabled = true;                           // off: every colour becomes opaque white

    // Fills the grid with map_value_noise (i step, j step).
    void fill();
    // Shades every vertex colour of a loaded chunk (see docs/formats/map_folder.md).
    void shade(gdt_chunk_t* chunk) const;
};

// Three octaves of smoothed, cosine-interpolated lattice noise at (x, y), x and y >= 0.
float map_value_noise(float x, float y);
