// The one-dimensional value noise the weapons' aim sway samples: 256 pseudo-random entries in
// (-1, 1], smoothed with their neighbours and blended between whole steps by a cosine. The
// entries live in one module-wide table that the game client takes at start-up and gives back
// at shutdown; without the table every entry is computed where it is read, with the same result.
#pragma once

#include "tolv/types.h"

constexpr i32 perlin_table_size = 256;   // entries; indices wrap 255 <-> 0

// Takes one reference on the table, making it on the first; false (reported once) when the host
// has no memory for it, and the noise then computes its entries directly.
[[nodiscard]] bool perlin_table_acquire();
// Drops one reference; the last frees the table. Without a reference it does nothing.
void perlin_table_release();
// True while the table is allocated.
bool perlin_table_present();

// Entry i (taken modulo 256) of the hash: 1 - (hash(i) & 0x7fffffff) / 2^30, in 32-bit
// wrapping arithmetic.
f32 perlin_entry(i32 i);
// The smoothed entry: e(i) / 2 + (e(i + 1) + e(i - 1)) / 4, indices wrapping.
f32 perlin_smoothed(i32 i);
// Noise at x for a frequency and an amplitude: t = x * frequency; the smoothed entries at
// floor(t) and the next, blended by (1 - cos(pi * frac(t))) / 2, times the amplitude.
f32 perlin_noise_1d(f32 x, f32 frequency, f32 amplitude);
