#include "tolv/gfx_line.h"

#include <cstring>

#include "engine_mem.h"
#include "tolv/gfx_view.h"

namespace {

// The open frame and the buffers of one draw. The streams point into points and colour, which
// stay put until the host's gfx_draw returns.
struct line_state_t {
    gfx_fbuffer_t* frame = nullptr;                 // context of the open frame; borrowed
    vec3 points[gfx_line_batch];                    // world positions of the draw
    u32 colour = 0;
    uintptr_t vertices[gfx_vertex_stream_words] = {};
    uintptr_t indices[gfx_index_stream_words] = {};
};
line_state_t lines;

// Whether lines may go into context now; the refusal is reported here.
bool may_draw(gfx_fbuffer_t* context)
{
    if (!lines.frame || context != lines.frame) {
        engine_error("[gfx] line outside a frame");
        return false;
    }
    const host_api_t* host = tolv_host();
    if (!host->gfx_matrix_identity || !host->gfx_vertex_stream || !host->gfx_index_stream || !host->gfx_draw) {
        engine_error("[gfx] the host draws no lines");
        return false;
    }
    return true;
}

// One draw of count points (at most a batch) carried into the world by the current matrix: the
// host draws them with the world matrix at identity.
void draw_points(gfx_fbuffer_t* context, const vec3* points, i32 count, u32 colour, uintptr_t primitive)
{
    mat4 world;
    std::memcpy(world.m, gfx_world_matrix(), sizeof world.m);
    _mult_point_matrix_fast(&world, points, sizeof(vec3), lines.points, sizeof(vec3), static_cast<u32>(count));
    lines.colour = colour;

    uintptr_t* v = lines.vertices;
    v[0] = static_cast<uintptr_t>(count);
    v[1] = (1u << gfx_fibre_position) | (1u << gfx_fibre_colour);
    uintptr_t* position = v + gfx_stream_header_words + gfx_fibre_position * gfx_fibre_words;
    position[gfx_fibre_data_word] = reinterpret_cast<uintptr_t>(lines.points);
    position[gfx_fibre_stride_word] = sizeof(vec3);
    position[gfx_fibre_format_word] = gfx_format_float3;
    uintptr_t* colours = v + gfx_stream_header_words + gfx_fibre_colour * gfx_fibre_words;
    colours[gfx_fibre_data_word] = reinterpret_cast<uintptr_t>(&lines.colour);
    colours[gfx_fibre_stride_word] = 0;
    colours[gfx_fibre_format_word] = gfx_format_constant | gfx_format_colour;

    lines.indices[0] = static_cast<uintptr_t>(count);
    lines.indices[gfx_index_primitive_word] = primitive;

    const host_api_t* host = tolv_host();
    host->gfx_matrix_identity(context, gfx_matrix_world);
    host->gfx_vertex_stream(context, lines.vertices);
    host->gfx_index_stream(context, lines.indices);
    host->gfx_draw(context, count, count);
}

}  // namespace

void gfx_frame_begin(gfx_fbuffer_t* context)
{
    lines.frame = context;
}

void gfx_frame_end()
{
    lines.frame = nullptr;
}

gfx_fbuffer_t* gfx_frame_context()
{
    return lines.frame;
}

bool gfx_line_plain(gfx_fbuffer_t* context, const vec3* from, const vec3* to, u32 colour)
{
    if (!from || !to) {
        engine_error("[gfx] line without its points");
        return false;
    }
    if (!may_draw(context)) return false;
    const vec3 ends[2] = {*from, *to};
    draw_points(context, ends, 2, colour, gfx_prim_lines);
    return true;
}

// Pieces of a long strip share their joining point, so the strip stays unbroken.
bool gfx_line_strip(gfx_fbuffer_t* context, const vec3* points, i32 count, u32 colour)
{
    if (!points || count < 2) {
        engine_error("[gfx] line strip refused (%d points, 2 or more)", points ? count : 0);
        return false;
    }
    if (!may_draw(context)) return false;
    for (i32 first = 0; first < count - 1; first += gfx_line_batch - 1) {
        const i32 left = count - first;
        const i32 n = left < gfx_line_batch ? left : gfx_line_batch;
        draw_points(context, points + first, n, colour, gfx_prim_line_strip);
    }
    return true;
}
