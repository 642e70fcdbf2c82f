// Immediate lines of the renderer, for debug and editor drawing: segments and strips in one
// colour, carried by the current matrix (gfx_push_mult), drawn at once into the render context of
// the open frame through the host's streams and gfx_draw with a line primitive. Nothing is queued
// or sorted, and nothing is allocated: the points go through one fixed buffer.
#pragma once

#include "tolv/gfx_types.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

constexpr i32 gfx_line_batch = 64;   // points of one draw; a longer strip is drawn in pieces

// Opens the frame lines are drawn in: the render context between the host's gfx_begin_update and
// gfx_end_update. One frame is open at a time; a second begin replaces the first.
TOLV_API void gfx_frame_begin(gfx_fbuffer_t* context);
TOLV_API void gfx_frame_end();
// The context of the open frame, null when none is open.
TOLV_API gfx_fbuffer_t* gfx_frame_context();

// A segment from one point to another. Refused (false, "[gfx] line outside a frame") when no
// frame is open or the context is not the frame's, and for missing points.
TOLV_API bool gfx_line_plain(gfx_fbuffer_t* context, const vec3* from, const vec3* to, u32 colour);
// The strip through count points (a closed ring repeats its first point at the end). Refused as
// gfx_line_plain, and for fewer than two points.
TOLV_API bool gfx_line_strip(gfx_fbuffer_t* context, const vec3* points, i32 count, u32 colour);
