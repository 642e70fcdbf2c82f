// Two-dimensional fast Fourier transform of complex single-precision data, in place.
#pragma once

#include "tolv/types.h"

constexpr i32 fft2d_forward = -1;     // exponent sign -1: X(k) = sum x(n) e^(-2 pi i k n / N)
constexpr i32 fft2d_inverse = 1;      // exponent sign +1: x(n) = sum X(k) e^(+2 pi i k n / N)
constexpr i32 fft2d_max_log2 = 12;    // largest side: 4096 values

// Transforms a buffer of (1 << height_log2) rows of (1 << width_log2) complex values, each value
// two floats (real, imaginary), rows one after another. direction 1 is the inverse transform, any
// other value the forward one. Neither direction scales: an inverse after a forward transform
// gives the input times width x height. The first call of a size and direction plans it (and
// allocates); later calls of that size allocate nothing. False, with a message, on a size out of range.
TOLV_API bool fft2d(f32* buffer, i32 height_log2, i32 width_log2, i32 direction);
