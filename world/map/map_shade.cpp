#include "world/map/map_shade.h"

#include <algorithm>
#include <cmath>

#include "world/map/gdt_chunk.h"

namespace {

float lattice(i32 x, i32 y)
{
    u32 n = static_cast<u32>(x) + 57u * static_cast<u32>(y);
    n = n ^ (n << 13);
    const u32 v = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
    return 1.0f - static_cast<float>(v) * (1.0f / 1073741824.0f);
}

float smoothed(i32 x, i32 y)
{
    const float corners = lattice(x - 1, y - 1) + lattice(x + 1, y - 1) + lattice(x - 1, y + 1) + lattice(x + 1, y + 1);
    const float sides = lattice(x - 1, y) + lattice(x + 1, y) + lattice(x, y - 1) + lattice(x, y + 1);
    return corners / 16.0f + sides / 8.0f + lattice(x, y) / 4.0f;
}

float blend(float a, float b, float f)
{
    const float w = (1.0f - std::cos(f * 3.14159265f)) * 0.5f;
    return a * (1.0f - w) + b * w;
}

float interpolated(float x, float y)
{
    const auto ix = static_cast<i32>(x), iy = static_cast<i32>(y);
    const float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
    const float top = blend(smoothed(ix, iy), smoothed(ix + 1, iy), fx);
    const float bottom = blend(smoothed(ix, iy + 1), smoothed(ix + 1, iy + 1), fx);
    return blend(top, bottom, fy);
}

// The grid cell of a coordinate: round to nearest, wrapped into 0..255 (any finite value). A
// whole number within 2^62 wraps by its low byte, as its remainder by 256 does; farther ones take
// the remainder first, which an i64 holds.
u32 grid_cell(float v)
{
    const double r = std::nearbyint(static_cast<double>(v) * map_shade_scale);
    constexpr double exact_wrap = 4611686018427387904.0;   // 2^62
    if (r > -exact_wrap && r < exact_wrap) return static_cast<u32>(static_cast<i64>(r) & 255);
    return static_cast<u32>(static_cast<i64>(std::fmod(r, 256.0)) & 255);
}

u8 byte_from_unit(float s)
{
    if (!(s > 0.0f)) return 0;
    if (s > 1.0f) s = 1.0f;
    return static_cast<u8>(s * 255.0f);
}

}  // namespace

float map_value_noise(float x, float y)
{
    float sum = 0.0f, scale = 1.0f, amplitude = 1.0f;
    for (int i = 0; i < 3; ++i) {
        sum += interpolated(x * scale, y * scale) * amplitude;
        scale *= 2.0f;
        amplitude *= 0.25f;
    }
    return sum;
}

// The same values as map_value_noise at (i, j) x map_noise_step, worked out octave by octave:
// the second and third octaves fall on whole lattice points (their blends weigh the far corner
// with 0, so they are the smoothed value there), and the first needs the smoothed values of the
// lattice points 0..128 only, each taken once from a table. The lattice is swept once, a row at a
// time with the rows on either side held, so that each lattice value is worked out once rather
// than nine times: row x gives the first octave's table row x, the second octave of cell row x
// and the third of cell row x / 2. A cell's octaves are added in the order map_value_noise adds
// them, so every cell is the same float.
void map_shade_t::fill()
{
    static_assert(map_shade_size == 256 && map_noise_step == 0.5f, "the octave steps below assume a 256 x 256 half-step grid");
    constexpr u32 first_points = map_shade_size / 2 + 1;   // lattice points the first octave reaches
    constexpr i32 last_row = 2 * (map_shade_size - 1);      // the third octave's last lattice row
    constexpr i32 row_points = last_row + 3;                // lattice columns -1 .. last_row + 1
    float rows[3][row_points];                              // lattice rows x - 1, x and x + 1
    float first[first_points][first_points];                // smoothed values of the first octave
    float third_of_row0[map_shade_size];                    // cell row 0's third octave, until the
                                                            //   first octave's row 1 is there
    // Lattice row x into out, column y at out[y + 1].
    const auto lattice_row = [](i32 x, float* out) {
        for (i32 y = -1; y <= last_row + 1; ++y) out[y + 1] = lattice(x, y);
    };
    // The smoothed value at (x, y) from the rows around x, summed as smoothed() sums it.
    const auto smoothed_at = [](const float* before, const float* at, const float* after, i32 y) {
        const float corners = before[y] + after[y] + before[y + 2] + after[y + 2];
        const float sides = before[y + 1] + after[y + 1] + at[y] + at[y + 2];
        return corners / 16.0f + sides / 8.0f + at[y + 1] / 4.0f;
    };
    // Cell (i, j)'s first octave, blended from the table as interpolated() blends.
    const auto first_octave = [&first](u32 i, u32 j) {
        const u32 ix = i / 2, iy = j / 2;
        const float fx = (i & 1) ? 0.5f : 0.0f, fy = (j & 1) ? 0.5f : 0.0f;
        const float top = blend(first[ix][iy], first[ix + 1][iy], fx);
        const float bottom = blend(first[ix][iy + 1], first[ix + 1][iy + 1], fx);
        return 0.0f + blend(top, bottom, fy) * 1.0f;
    };
    // Cell row i is finished: its first octave, then the second (held in the row), then the third.
    const auto finish_row = [&](u32 i, const float* third) {
        for (u32 j = 0; j < map_shade_size; ++j) {
            const float with_second = first_octave(i, j) + grid[i][j];
            grid[i][j] = with_second + third[j];
        }
    };
    lattice_row(-1, rows[0]);
    lattice_row(0, rows[1]);
    for (i32 x = 0; x <= last_row; ++x) {
        lattice_row(x + 1, rows[(x + 2) % 3]);
        const float* before = rows[x % 3];
        const float* at = rows[(x + 1) % 3];
        const float* after = rows[(x + 2) % 3];
        if (x < static_cast<i32>(first_points))
            for (u32 y = 0; y < first_points; ++y) first[x][y] = smoothed_at(before, at, after, static_cast<i32>(y));
        if (x < static_cast<i32>(map_shade_size))
            for (u32 j = 0; j < map_shade_size; ++j) grid[x][j] = smoothed_at(before, at, after, static_cast<i32>(j)) * 0.25f;
        if (x % 2 == 0) {
            // Cell row x / 2 needs the first octave's rows up to x / 4 + 1, all there but at row 0.
            float third[map_shade_size];
            for (u32 j = 0; j < map_shade_size; ++j) third[j] = smoothed_at(before, at, after, static_cast<i32>(2 * j)) * 0.0625f;
            if (x == 0)
                std::copy(third, third + map_shade_size, third_of_row0);
            else
                finish_row(static_cast<u32>(x / 2), third);
        }
        if (x == 1) finish_row(0, third_of_row0);
    }
}

void map_shade_t::shade(gdt_chunk_t* chunk) const
{
    for (u32 m = 0; m < chunk->count; ++m) {
        gdt_mesh_t* mesh = chunk->meshes[m];
        for (u32 v = 0; v < mesh->vertex_count; ++v) {
            u8* c = mesh->colours + 4 * v;
            if (!enabled) {
                c[0] = c[1] = c[2] = c[3] = 0xFF;
                continue;
            }
            const vec3& p = mesh->positions[v];
            const float s = (grid[grid_cell(p.x)][grid_cell(p.z)] - 1.0f) * strength + 1.0f;
            const u32 b = byte_from_unit(s);
            for (int k = 0; k < 4; ++k) c[k] = static_cast<u8>((c[k] * b) >> 8);
            c[3] = byte_from_unit(1.0f);
        }
    }
}
