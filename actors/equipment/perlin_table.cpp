/*
 * Builds a table of hashed pseudo-random entries and blends neighbours into smooth noise. The
 * table is counted: the first acquire fills it, later ones add a reference, and the last release
 * frees it. Reads go through perlin_entry(), which wraps the index and falls back to the hash when
 * there is no table.
 */
#include "actors/equipment/perlin_table.h"

#include <cmath>

#include "module/base/host_table.h"

namespace {

// The table and its reference count. Only the functions of this file reach them: the game
// client acquires and releases, the weapons read through perlin_entry.
f32* table = nullptr;       // [perlin_table_size]; owned (host memory) while refs > 0
i32 refs = 0;

constexpr f64 pi = 3.14159265358979323846;

f32 hashed_entry(u32 i)
{
    const u32 n = i ^ (i << 13);
    const u32 h = n * (n * n * 15731u + 789221u) - 771171059u;
    // Clearing the top bit leaves 0 to 2^31 - 1, so the quotient spans 0 to 2: 0 gives 1 and
    // 0x40000000 gives 0.
    return 1.0f - static_cast<f32>(h & 0x7fffffffu) / 1073741824.0f;
}

// The mask works as a modulo because the size is a power of two: -1 becomes 255 and 256 becomes 0.
u32 wrap(i32 i) { return static_cast<u32>(i) & static_cast<u32>(perlin_table_size - 1); }

}  // namespace

bool perlin_table_acquire()
{
    if (refs > 0) {
        ++refs;
        return true;
    }
    table = static_cast<f32*>(host->mem_sys_alloc(sizeof(f32) * perlin_table_size));
    if (!table) {
        host->error("[perlin_table] cannot allocate perlin table");
        return false;
    }
    for (u32 i = 0; i < perlin_table_size; ++i) table[i] = hashed_entry(i);
    refs = 1;
    return true;
}

void perlin_table_release()
{
    if (refs <= 0) return;
    if (--refs > 0) return;
    host->mem_sys_free(table);
    table = nullptr;
}

bool perlin_table_present() { return table != nullptr; }

f32 perlin_entry(i32 i)
{
    const u32 k = wrap(i);
    return table ? table[k] : hashed_entry(k);
}

f32 perlin_smoothed(i32 i)
{
    return perlin_entry(i) * 0.5f + (perlin_entry(i + 1) + perlin_entry(i - 1)) * 0.25f;
}

f32 perlin_noise_1d(f32 x, f32 frequency, f32 amplitude)
{
    const f64 t = static_cast<f64>(x) * frequency;
    const f64 whole = std::floor(t);
    // For t = -0.25 the floor is -1, i is 255 and the fraction 0.75.
    const i32 i = static_cast<i32>(static_cast<i64>(whole) & (perlin_table_size - 1));   // non-negative
    const f64 w = (1.0 - std::cos(pi * (t - whole))) * 0.5;
    const f64 v = perlin_smoothed(i) * (1.0 - w) + perlin_smoothed(i + 1) * w;
    return static_cast<f32>(v * amplitude);
}
