// Vertex streams of the shaders: the engine's stream record, fibre remapping with the library's
// constant fibres, and the helpers that build and bind the streams and the object transform.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

constexpr i32 fibre_count = 16;
constexpr i32 fibre_words = 6;
constexpr uintptr_t constant_fibre_format = 0x20000306;   // three floats, the same for every vertex

// The engine's vertex stream: two header words and sixteen fibre descriptors by fibre code.
struct vertex_stream_t {
    uintptr_t header[2];
    uintptr_t fibres[fibre_count][fibre_words];
};

// A pair of a fibre mapping table; a table ends with source -1.
struct fibre_map_t {
    i32 destination;   // slot 0-15 of the remapped stream
    i32 source;        // fibre code 0, 2, 3, 4, 8-15, or 17-19 for the constant (1,0,0), (0,1,0), (0,0,1)
};

// Fills out from source by the table: clears out, copies the first header word, then each pair
// copies a fibre or writes a constant one. A code the engine does not build (1, 5-7, 16, above
// 19) or a destination outside 0-15 logs "shd_build_vertex_stream: wrong fibre mapping" and
// answers false at once.
bool shd_build_vertex_stream(vertex_stream_t* out, const vertex_stream_t* source, const fibre_map_t* table);
// Fibre mask of a table: bit n for each source code n below 16.
u32 fibre_mask_of(const fibre_map_t* table);

// Build and bind the streams of a prototype through the render back end; false (nothing bound)
// when the engine cannot build the vertex stream.
bool shd_set_streams(void* context, const void* proto, u32 mask, u32 second_mask);
bool shd_set_mapped_streams(void* context, const void* proto, const fibre_map_t* table, u32 second_mask);
// The object transform at vertex constant register (programmable paths) or as the object matrix.
void shd_set_transform(i32 path, void* context, const void* proto, i32 reg);
// World times camera at register on programmable paths; nothing elsewhere.
void shd_set_modelview(i32 path, void* context, const void* proto, i32 reg);
