// PNG output of images (screenshots) into a VFS file.
#pragma once

#include "tolv/types.h"

// Pixel layouts of png_compress's format argument; add png_bottom_up when the first row of the
// pixels is the bottom row of the picture (as frame buffers deliver them).
constexpr i32 png_rgb = 1;            // 3 bytes a pixel: red, green, blue
constexpr i32 png_rgba = 2;           // 4 bytes a pixel: red, green, blue, alpha
constexpr i32 png_gray = 3;           // 1 byte a pixel
constexpr i32 png_bottom_up = 0x100;  // flag: rows run from the bottom of the picture up

constexpr i32 png_max_side = 16384;   // widest and tallest picture accepted

// Writes width x height pixels (rows packed without padding) as a PNG image to an open VFS file.
// bits is the bits per channel and must be 8. name is the file's path, used in messages only
// (without one they name the handle). False, with one message naming the file and the reason
// ("[png] cannot write <file> (<reason>)"), on bad arguments or a failed write.
TOLV_API bool png_compress(i32 file, i32 width, i32 height, const void* pixels, i32 format, i32 bits,
                           const char* name = nullptr);
