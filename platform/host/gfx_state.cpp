// The recording back end's render state: what the shaders set between a frame's begin and end
// (programs, textures, streams, blending, depth, alpha, culling, constants, fog, material,
// texture coordinate generation) goes into the call log, one line a call, with programs and
// textures by the path they were mapped by.
#include <cstdio>

#include "platform/host/gfx_devices.h"
#include "platform/host/gl_renderer.h"
#include "platform/host/host.h"
#include "tolv/c_item.h"

namespace {

// The context's label for a line of the call log; empty, and nothing formatted, while the log
// takes nothing (a benchmark timing the game's own work).
struct label_t {
    char text[24];
};
// Returned by value, so the text lives until the end of the statement that calls this; the callers
// pass it straight to the record call, and a pointer kept longer would dangle.
label_t label(const void* context)
{
    label_t l{};
    if (host_gfx_logs_calls()) host_gfx_context_label(context, l.text, sizeof l.text);
    return l;
}

// The item's own string, not a copy; a null item or a null name becomes "0", so that a %s is not
// handed a null pointer.
const char* item_name(const c_item_t* item)
{
    return item && item->name ? item->name : "0";
}

// Takes the bits of word i as a real, not its integer value: 0x3f800000 gives 1.0. Copying the
// bytes keeps to the aliasing rules, which a pointer cast would break; i is not checked against
// the record's length.
f32 word_real(const u32* words, i32 i)
{
    f32 f;
    __builtin_memcpy(&f, words + i, sizeof f);
    return f;
}

}  // namespace

// The log line is written for whatever context comes in, while the device acts on a context of its
// own. There the call resets blending, alpha test, culling, depth, texture units and material
// flags, so state set before it does not carry over.
void tw_gfx_begin_statechange(gfx_fbuffer_t* context)
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_begin_statechange(%s)", label(context).text);
    // Null unless the GL device is open and the context is its frame buffer or one of its cube
    // drawables.
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->begin_statechange();
}

// Nothing goes to the device: what was set stays in force until the next begin resets it.
void tw_gfx_end_statechange(gfx_fbuffer_t* context)
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_end_statechange(%s)", label(context).text);
}

// Recorded and no more: the GL device transforms vertices with its own projection and modelview
// matrices, not with this program.
void tw_gfx_vertex_shader(gfx_fbuffer_t* context, c_item_t* program)
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_vertex_shader(%s, %s)", label(context).text, item_name(program));
}

void tw_gfx_texture_shader(gfx_fbuffer_t* context, c_item_t* program)
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_texture_shader(%s, %s)", label(context).text, item_name(program));
    // The renderer keeps the program's file name and looks up the compiled variant at each draw,
    // so fog may be set before or after this call.
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->texture_shader(program);
}

void tw_gfx_texture_object(gfx_fbuffer_t* context, i32 unit, c_item_t* texture)
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_texture_object(%s, %d, %s)", label(context).text, unit, item_name(texture));
    // A unit out of range is logged but ignored here. A texture with the name of a live cube
    // drawable's texture gets that cube map instead of its own image.
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->texture_object(unit, texture);
}

void tw_gfx_vertex_const_block(gfx_fbuffer_t* context, i32 reg, i32 count, const f32* values)
{
    // Tested before the log, so an empty block leaves no line; for the others the register and
    // count are logged, not the values.
    if (!values || count <= 0) return;
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_vertex_const_block(%s, %d, %d)", label(context).text, reg, count);
}

void tw_gfx_texture_const(gfx_fbuffer_t* context, i32 index, const f32* four)
{
    if (!four) return;
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_texture_const(%s, %d, %.3f %.3f %.3f %.3f)", label(context).text, index, four[0], four[1],
                        four[2], four[3]);
    // Sets a program environment parameter, which all fragment programs share: it outlasts a
    // change of program and the reset at begin.
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->texture_const(index, four);
}

void tw_gfx_blend_func(gfx_fbuffer_t* context, i32 source, i32 destination)
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_blend_func(%s, %d, %d)", label(context).text, source, destination);
    // The codes index the renderer's own factor table and are not GL's enums: 4 and 6 give source
    // alpha and one minus source alpha. A code outside the table leaves blending as it was.
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->blend_func(source, destination);
}

void tw_gfx_blend_color(gfx_fbuffer_t* context, const f32* rgba)
{
    if (!rgba) return;
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_blend_color(%s, %.3f %.3f %.3f %.3f)", label(context).text, rgba[0], rgba[1], rgba[2],
                        rgba[3]);
    // Matters to factor codes 10 and 11, the constant colour and its complement; the reset at
    // begin does not touch it.
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->blend_color(rgba);
}

void tw_gfx_alpha_func(gfx_fbuffer_t* context, i32 function, f32 reference)
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_alpha_func(%s, %d, %.3f)", label(context).text, function, reference);
    // Also turns the alpha test on. Function codes run from 0 (never) to 7 (always): 6 with 0.5
    // keeps fragments whose alpha is at least 0.5.
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->alpha_func(function, reference);
}

void tw_gfx_cull_mode(gfx_fbuffer_t* context, i32 mode)
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_cull_mode(%s, %d)", label(context).text, mode);
    // Mode 0 turns culling off, 2 culls front faces, and other values cull back faces.
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->cull_mode(mode);
}

void tw_gfx_depth_func(gfx_fbuffer_t* context, i32 function)
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_depth_func(%s, %d)", label(context).text, function);
    // Takes the same codes as the alpha function, but does not turn a disabled depth test back on;
    // the next begin does.
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->depth_func(function);
}

void tw_gfx_depth_offset(gfx_fbuffer_t* context, f32 factor, f32 units)
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_depth_offset(%s, %.2f, %.2f)", label(context).text, factor, units);
    // The device gets the full values, while the log rounds to two places: units of -0.004 read as
    // -0.00 there.
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->depth_offset(factor, units);
}

void tw_gfx_texgen(gfx_fbuffer_t* context, i32 unit, i32 coordinate, i32 mode)
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_texgen(%s, %d, %d, %d)", label(context).text, unit, coordinate, mode);
    // Coordinates 0 to 3 are s, t, r and q. Modes 0, 1 and 4 mean object linear, eye linear and
    // reflection; another mode is logged and changes nothing.
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->texgen(unit, coordinate, mode);
}

void tw_gfx_texgen_plane(gfx_fbuffer_t* context, i32 unit, i32 coordinate, i32 kind, const f32* plane)
{
    if (!plane) return;
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_texgen_plane(%s, %d, %d, %d)", label(context).text, unit, coordinate, kind);
    // The plane is four reals, which the log line leaves out. Kind 1 sets the object plane, other
    // kinds the eye plane.
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->texgen_plane(unit, coordinate, kind, plane);
}

void tw_gfx_disable(gfx_fbuffer_t* context, i32 capability)
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_disable(%s, %d)", label(context).text, capability);
    // Code 4, the depth test, is the one the renderer acts on.
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->disable(capability);
}

// The fog record: word 4 a scalar, words 5 to 8 the colour; null turns fog off.
void tw_gfx_fog(gfx_fbuffer_t* context, const u32* record)
{
    // Comes before the null return below, since the renderer must see the null record to switch
    // fog off.
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->fog(record);
    if (!record) {
        if (host_gfx_logs_calls())
            host_gfx_record("gfx_fog(%s, 0)", label(context).text);
        return;
    }
    // The mode, word 1, is not logged: a record whose mode is outside 1 to 3 turns fog off in the
    // device and still shows its colour here.
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_fog(%s, %.3f %.3f %.3f)", label(context).text, word_real(record, 5), word_real(record, 6),
                        word_real(record, 7));
}

void tw_gfx_material(gfx_fbuffer_t* context, const void* colour_block)
{
    if (!colour_block) return;
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_material(%s)", label(context).text);
    // Copies a whole material_colors_t out of the block, which must be that long, and marks what
    // is drawn as lit until the next begin.
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->material(colour_block);
}

void tw_gfx_light_model_color(gfx_fbuffer_t* context, i32 separate_specular)
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_light_model_color(%s, %d)", label(context).text, separate_specular);
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->light_model_color(separate_specular);
}

void tw_gfx_color_material(gfx_fbuffer_t* context, i32 on)
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_color_material(%s, %d)", label(context).text, on);
    // Sets a flag that the draw reads: vertex colours replace the material's when the surface is
    // lit, a light is set and the stream carries colours.
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->color_material(on);
}

// Streams: the vertex stream's first header word is its vertex count, the index stream's first
// word its index count and its second the primitive (named in the log unless triangles).
void tw_gfx_vertex_stream(gfx_fbuffer_t* context, const uintptr_t* stream)
{
    if (!stream) return;
    host_gfx_note_vertex_stream(stream);
    // The header words are copied but the vertex data they point to is not, so that data must stay
    // in place until the draw.
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->vertex_stream(stream);
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_vertex_stream(%s, %zu)", label(context).text, static_cast<size_t>(stream[0]));
}

void tw_gfx_index_stream(gfx_fbuffer_t* context, const uintptr_t* stream)
{
    if (!stream) return;
    host_gfx_note_index_stream(stream);
    // The draw forgets the index stream once it has run, so each indexed draw needs this call
    // again.
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->index_stream(stream);
    const uintptr_t primitive = stream[gfx_index_primitive_word];
    if (primitive == gfx_prim_triangles) {
        if (host_gfx_logs_calls())
            host_gfx_record("gfx_index_stream(%s, %zu)", label(context).text, static_cast<size_t>(stream[0]));
        return;
    }
    // An unknown primitive is logged as "?", and the renderer draws it as triangles.
    const char* name = primitive == gfx_prim_lines ? "lines" : primitive == gfx_prim_line_strip ? "line_strip" : "?";
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_index_stream(%s, %zu, %s)", label(context).text, static_cast<size_t>(stream[0]), name);
}
