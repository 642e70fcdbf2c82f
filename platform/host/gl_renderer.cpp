// The GL device's back end (gl_renderer.h).
#include "platform/host/gl_renderer.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/host/host.h"
#include "tolv/c_item.h"
#include "tolv/gfx_view.h"
#include "tolv/material.h"
#include "tolv/pml.h"
#include "tolv/ui_draw.h"
#include "tolv/ui_frame.h"

namespace {

// Engine codes of blend factors, compare functions and fog modes (docs/formats/gl_device.md).
constexpr GLenum blend_factors[] = {GL_ZERO,
                                    GL_ONE,
                                    GL_SRC_COLOR,
                                    GL_DST_COLOR,
                                    GL_SRC_ALPHA,
                                    GL_ONE_MINUS_DST_COLOR,
                                    GL_ONE_MINUS_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_COLOR,
                                    GL_DST_ALPHA,
                                    GL_ONE_MINUS_DST_ALPHA,
                                    GL_CONSTANT_COLOR,
                                    GL_ONE_MINUS_CONSTANT_COLOR};
constexpr u32 ui_darken = 0x10;     // a UI material's shader flags: takes light off what lies below
constexpr u32 ui_modulate = 0x200;  //   multiplies what lies below (darken wins)
constexpr GLenum compare_functions[] = {GL_NEVER,    GL_LESS,    GL_LEQUAL, GL_EQUAL,
                                        GL_NOTEQUAL, GL_GREATER, GL_GEQUAL, GL_ALWAYS};
constexpr GLenum fog_modes[gl_fog_modes] = {0, GL_EXP, GL_EXP2, GL_LINEAR};
constexpr i32 disable_depth_test = 4;       // gfx_disable's capability code of the depth test
constexpr i32 matrix_texture0 = 4;          // gfx_matrix_load modes of units 0 and 1
constexpr i32 matrix_texture1 = 5;
constexpr i32 light_vector_word = 14;       // r_light_t words 14-16: towards the light
constexpr f32 reference_aspect_fallback = 4.0f / 3.0f;

gl_renderer_t the_renderer;

// An item record the cache frees takes what the device made of it along.
void forget_freed_item(const c_item_t* item)
{
    if (the_renderer.is_open()) the_renderer.textures.forget(item);
}

f32 real_of(const u32* words, i32 i)
{
    f32 f;
    std::memcpy(&f, words + i, sizeof f);
    return f;
}

void identity(f32* m)
{
    for (i32 i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

// General 4 x 4 inverse (cofactors); the identity for a singular matrix.
void invert(const f32* m, f32* out)
{
    f32 inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    const f32 det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (std::fabs(det) < 1e-20f) {
        identity(out);
        return;
    }
    for (i32 i = 0; i < 16; ++i) out[i] = inv[i] / det;
}

const uintptr_t* fibre_of(const uintptr_t* words, i32 code)
{
    return words + gfx_stream_header_words + code * gfx_fibre_words;
}

// A fibre present in the stream with data of the format (the constant bit aside). Its descriptor
// alone says so: a stream the shaders remap from a fibre mapping table keeps only the first
// header word, not the mask of the fibres it carries.
bool fibre_present(const uintptr_t* words, i32 code, uintptr_t format)
{
    const uintptr_t* f = fibre_of(words, code);
    return f[gfx_fibre_data_word] != 0 && (f[gfx_fibre_format_word] & ~gfx_format_constant) == format;
}

}  // namespace

gl_renderer_t& gl_renderer()
{
    return the_renderer;
}

gl_renderer_t* gl_renderer_for(const void* target)
{
    return the_renderer.draws_into(target) ? &the_renderer : nullptr;
}

bool gl_renderer_t::draws_into(const void* target) const
{
    if (!target || !is_open()) return false;
    if (target == fbuffer) return true;
    for (const gl_cube_t& c : cubes)
        if (c.drawable == target) return true;
    return false;
}

gl_cube_t* gl_renderer_t::cube_of(const void* drawable)
{
    for (gl_cube_t& c : cubes)
        if (drawable && c.drawable == drawable) return &c;
    return nullptr;
}

void gl_renderer_t::cube_create(const void* drawable, const c_item_t* texture, i32 size)
{
    gl_cube_t* c = cube_of(nullptr);
    for (gl_cube_t& free : cubes)
        if (!c && !free.drawable) c = &free;
    if (!c || !is_open() || size <= 0) {
        tw_error("[gl] no room for a cube drawable of %d pixels", size);
        return;
    }
    c->drawable = drawable;
    std::snprintf(c->texture_name, sizeof c->texture_name, "%s", texture && texture->name ? texture->name : "");
    c->size = size;
    glGenTextures(1, &c->texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, c->texture);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
        glTexParameteri(GL_TEXTURE_CUBE_MAP, wrap, GL_CLAMP_TO_EDGE);
    for (u32 face = 0; face < 6; ++face)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
    glGenRenderbuffers(1, &c->depth);
    glBindRenderbuffer(GL_RENDERBUFFER, c->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size, size);
    glGenFramebuffers(1, &c->framebuffer);
    context.bind_target();
}

void gl_renderer_t::cube_destroy(const void* drawable)
{
    gl_cube_t* c = cube_of(drawable);
    if (!c) return;
    if (is_open()) {
        glDeleteFramebuffers(1, &c->framebuffer);
        glDeleteRenderbuffers(1, &c->depth);
        glDeleteTextures(1, &c->texture);
    }
    *c = gl_cube_t{};
}

void gl_renderer_t::cube_begin(const void* drawable, i32 face)
{
    gl_cube_t* c = cube_of(drawable);
    if (!c || face < 0 || face > 5) return;
    glBindFramebuffer(GL_FRAMEBUFFER, c->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<u32>(face),
                           c->texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, c->depth);
    target_height = c->size;
    glViewport(0, 0, c->size, c->size);
}

void gl_renderer_t::cube_end(const void* drawable)
{
    if (!cube_of(drawable)) return;
    context.bind_target();
    target_height = context.height;
    glViewport(viewport[0], context.height - viewport[1] - viewport[3], viewport[2], viewport[3]);
}

bool gl_renderer_t::open(gl_output_t output, const char* title, i32 width, i32 height, bool fullscreen,
                         const gfx_fbuffer_t* target)
{
    close();
    if (!context.open(output, title, width, height, fullscreen)) return false;
    if (!context.arb.program_string || !context.arb.program_env) {
        tw_error("[gl] %s runs no ARB fragment programs", context.renderer);
        context.close();
        return false;
    }
    textures.open();
    host_cache_on_free(&forget_freed_item);
    programs.open(&context.arb);
    capture.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
    fbuffer = target;
    identity(view);
    identity(view_inverse);
    identity(world);
    viewport[0] = viewport[1] = 0;
    viewport[2] = width;
    viewport[3] = height;
    target_height = height;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_NORMALIZE);
    const f32 no_ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, no_ambient);
    // Front faces wind clockwise on the screen, as the map's and the models' triangles do seen
    // from outside (their face planes take the corners in the order 0, 2, 1).
    glFrontFace(GL_CW);
    begin_statechange();
    tw_message("[gl] %s: %d x %d %s", context.renderer, width, height,
               context.in_window() ? "in a window" : "offscreen");
    return true;
}

void gl_renderer_t::close()
{
    for (gl_cube_t& c : cubes) cube_destroy(c.drawable);
    if (is_open()) {
        host_cache_on_free(nullptr);
        programs.close();
        textures.close();
        if (frame_fence) glDeleteSync(static_cast<GLsync>(frame_fence));
    }
    frame_fence = nullptr;
    context.close();
    capture.clear();
    capture.shrink_to_fit();
    fbuffer = nullptr;
    vertex_bound = false;
    index_data = nullptr;
    program_file[0] = '\0';
    fog_mode = 0;
    light_on = false;
    gamma = 1.0f;
}

void gl_renderer_t::begin_frame()
{
    ++frame;
    context.bind_target();
}

// One frame in flight, as a window's swap chain paces a game: the frame is handed over once the
// one before it is drawn. Without it a driver that draws on worker threads (Mesa's llvmpipe)
// falls behind a loop that never waits, and one frame, whichever fills its queue, then stalls
// for the whole backlog.
void gl_renderer_t::swap()
{
    if (frame_fence) {
        constexpr GLuint64 most_ns = 1000000000;   // a lost fence never holds the loop for good
        (void)glClientWaitSync(static_cast<GLsync>(frame_fence), GL_SYNC_FLUSH_COMMANDS_BIT, most_ns);
        glDeleteSync(static_cast<GLsync>(frame_fence));
    }
    frame_fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    context.present();
}

bool gl_renderer_t::read_frame()
{
    if (!is_open()) return false;
    glFinish();
    context.read_rgb(capture.data());
    return true;
}

// The window shows the frame through its gamma ramp; a frame read back is as drawn.
void gl_renderer_t::set_gamma(f32 value)
{
    gamma = value;
    if (!context.window || !(value > 0.0f)) return;
    u16 ramp[256];
    for (i32 i = 0; i < 256; ++i) {
        const f32 v = std::pow(static_cast<f32>(i) / 255.0f, 1.0f / value);
        ramp[i] = static_cast<u16>(v * 65535.0f + 0.5f);
    }
    (void)SDL_SetWindowGammaRamp(context.window, ramp, ramp, ramp);
}

void gl_renderer_t::clear_color(f32 red, f32 green, f32 blue, f32 alpha)
{
    glClearColor(red, green, blue, alpha);
}

void gl_renderer_t::clear(bool colour, bool depth, bool stencil)
{
    GLbitfield bits = (colour ? GL_COLOR_BUFFER_BIT : 0u) | (depth ? GL_DEPTH_BUFFER_BIT : 0u) |
                      (stencil ? GL_STENCIL_BUFFER_BIT : 0u);
    if (bits) glClear(bits);
}

void gl_renderer_t::color_mask(bool red, bool green, bool blue, bool alpha)
{
    glColorMask(red, green, blue, alpha);
}

void gl_renderer_t::depth_mask(bool write)
{
    glDepthMask(write ? GL_TRUE : GL_FALSE);
}

// Viewports are given from the top left of the frame, as the windows count pixels.
void gl_renderer_t::set_viewport(i32 x, i32 y, i32 width, i32 height)
{
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
    glViewport(x, target_height - y - height, width, height);
}

void gl_renderer_t::matrix_load(i32 mode, const f32* values)
{
    f32 m[16];
    if (values) std::memcpy(m, values, sizeof m);
    else identity(m);
    if (mode == gfx_matrix_view) {
        std::memcpy(view, m, sizeof m);
        invert(view, view_inverse);
    } else if (mode == gfx_matrix_world) {
        std::memcpy(world, m, sizeof m);
    } else if (mode == matrix_texture0 || mode == matrix_texture1) {
        glActiveTexture(GL_TEXTURE0 + static_cast<u32>(mode - matrix_texture0));
        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(m);
        glMatrixMode(GL_MODELVIEW);
        glActiveTexture(GL_TEXTURE0);
    }
}

void gl_renderer_t::begin_statechange()
{
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
    for (i32 u = gl_texture_units - 1; u >= 0; --u) {
        glActiveTexture(GL_TEXTURE0 + static_cast<u32>(u));
        glBindTexture(GL_TEXTURE_CUBE_MAP, textures.white_cube);
        glDisable(GL_TEXTURE_CUBE_MAP);
        glBindTexture(GL_TEXTURE_2D, textures.white);
        if (u == 0) glEnable(GL_TEXTURE_2D);
        else glDisable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        for (GLenum g : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q}) glDisable(g);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        unit_bound[u] = false;
        unit_texgen[u] = false;
    }
    glMatrixMode(GL_MODELVIEW);
    lit = false;
    colour_material = false;
    for (f32& c : material_diffuse) c = 1.0f;
}

// The program is kept by its file, and its variant for the fog in force is found at each draw.
void gl_renderer_t::texture_shader(const c_item_t* program_item)
{
    std::snprintf(program_file, sizeof program_file, "%s",
                  program_item && program_item->name ? program_item->name : "");
}

void gl_renderer_t::texture_object(i32 unit, const c_item_t* texture)
{
    if (unit < 0 || unit >= gl_texture_units) return;
    gl_textures_t::entry_t e{};
    for (const gl_cube_t& c : cubes)
        if (c.drawable && texture && texture->name && std::strcmp(c.texture_name, texture->name) == 0)
            e = {c.texture, GL_TEXTURE_CUBE_MAP};
    if (!e.name) e = textures.of_item(texture, frame);
    glActiveTexture(GL_TEXTURE0 + static_cast<u32>(unit));
    glDisable(e.target == GL_TEXTURE_2D ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
    glBindTexture(e.target, e.name);
    glEnable(e.target);
    glActiveTexture(GL_TEXTURE0);
    unit_bound[unit] = true;
}

void gl_renderer_t::texture_const(i32 index, const f32* four)
{
    if (four && index >= 0 && context.arb.program_env)
        context.arb.program_env(GL_FRAGMENT_PROGRAM_ARB, static_cast<u32>(index), four);
}

void gl_renderer_t::blend_func(i32 source, i32 destination)
{
    constexpr i32 factors = static_cast<i32>(sizeof blend_factors / sizeof blend_factors[0]);
    if (source < 0 || source >= factors || destination < 0 || destination >= factors) return;
    glEnable(GL_BLEND);
    glBlendFunc(blend_factors[source], blend_factors[destination]);
}

void gl_renderer_t::blend_color(const f32* rgba)
{
    if (rgba) glBlendColor(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void gl_renderer_t::alpha_func(i32 function, f32 reference)
{
    if (function < 0 || function > 7) return;
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(compare_functions[function], reference);
}

void gl_renderer_t::cull_mode(i32 mode)
{
    if (mode == 0) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glEnable(GL_CULL_FACE);
    glCullFace(mode == 2 ? GL_FRONT : GL_BACK);
}

void gl_renderer_t::depth_func(i32 function)
{
    if (function >= 0 && function <= 7) glDepthFunc(compare_functions[function]);
}

void gl_renderer_t::depth_offset(f32 factor, f32 units)
{
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(factor, units);
}

void gl_renderer_t::texgen(i32 unit, i32 coordinate, i32 mode)
{
    if (unit < 0 || unit >= gl_texture_units || coordinate < 0 || coordinate > 3) return;
    const GLint gl_mode = mode == 0 ? GL_OBJECT_LINEAR : mode == 1 ? GL_EYE_LINEAR : mode == 4 ? GL_REFLECTION_MAP : 0;
    if (!gl_mode) return;
    glActiveTexture(GL_TEXTURE0 + static_cast<u32>(unit));
    const GLenum coord = GL_S + static_cast<u32>(coordinate);
    glTexGeni(coord, GL_TEXTURE_GEN_MODE, gl_mode);
    glEnable(GL_TEXTURE_GEN_S + static_cast<u32>(coordinate));
    glActiveTexture(GL_TEXTURE0);
    unit_texgen[unit] = true;
}

// Eye planes are taken as given, in the camera's frame.
void gl_renderer_t::texgen_plane(i32 unit, i32 coordinate, i32 kind, const f32* plane)
{
    if (!plane || unit < 0 || unit >= gl_texture_units || coordinate < 0 || coordinate > 3) return;
    glActiveTexture(GL_TEXTURE0 + static_cast<u32>(unit));
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTexGenfv(GL_S + static_cast<u32>(coordinate), kind == 1 ? GL_OBJECT_PLANE : GL_EYE_PLANE, plane);
    glActiveTexture(GL_TEXTURE0);
}

void gl_renderer_t::disable(i32 capability)
{
    if (capability == disable_depth_test) glDisable(GL_DEPTH_TEST);
}

// The fog record (docs/formats/gl_device.md): word 1 the mode, words 2 and 3 the linear fog's
// start and end, word 4 the density, words 5 to 7 the colour.
void gl_renderer_t::fog(const u32* record)
{
    const i32 mode = record ? static_cast<i32>(record[1]) : 0;
    fog_mode = mode >= 1 && mode < gl_fog_modes ? mode : 0;
    if (fog_mode == 0) {
        glDisable(GL_FOG);
    } else {
        glEnable(GL_FOG);
        glFogi(GL_FOG_MODE, static_cast<GLint>(fog_modes[fog_mode]));
        glFogf(GL_FOG_START, real_of(record, 2));
        glFogf(GL_FOG_END, real_of(record, 3));
        glFogf(GL_FOG_DENSITY, real_of(record, 4));
        const f32 colour[4] = {real_of(record, 5), real_of(record, 6), real_of(record, 7), 1.0f};
        glFogfv(GL_FOG_COLOR, colour);
    }
}

void gl_renderer_t::material(const void* colour_block)
{
    if (!colour_block) return;
    material_colors_t c;
    std::memcpy(&c, colour_block, sizeof c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c.ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c.diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c.specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, c.emissive);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, c.shininess);
    std::memcpy(material_diffuse, c.diffuse, sizeof material_diffuse);
    lit = true;
}

void gl_renderer_t::light_model_color(i32 separate_specular)
{
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, separate_specular ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
}

void gl_renderer_t::color_material(i32 on)
{
    colour_material = on != 0;
}

// Light 0 is the directional light the lit passes see: its colours, and its vector (towards the
// light, world frame) put through the camera as it stands when the light is set.
void gl_renderer_t::light(i32 index, const r_light_t* record)
{
    if (index != 0) return;
    light_on = record != nullptr;
    if (!record) return;
    const f32 diffuse[4] = {record->diffuse[0], record->diffuse[1], record->diffuse[2], 1.0f};
    const f32 ambient[4] = {record->ambient[0], record->ambient[1], record->ambient[2], 1.0f};
    const auto* words = reinterpret_cast<const u32*>(record);
    const f32 towards[4] = {real_of(words, light_vector_word), real_of(words, light_vector_word + 1),
                            real_of(words, light_vector_word + 2), 0.0f};
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(view_inverse);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_SPECULAR, diffuse);
    glLightfv(GL_LIGHT0, GL_POSITION, towards);
    glEnable(GL_LIGHT0);
}

void gl_renderer_t::vertex_stream(const uintptr_t* stream)
{
    vertex_bound = stream != nullptr;
    if (stream) std::memcpy(vertex_words, stream, sizeof vertex_words);
}

void gl_renderer_t::index_stream(const uintptr_t* stream)
{
    primitive = stream ? stream[gfx_index_primitive_word] : gfx_prim_triangles;
    index_data = stream ? reinterpret_cast<const u16*>(stream[gfx_index_data_word]) : nullptr;
}

void gl_renderer_t::load_projection() const
{
    const gfx_view_t* v = gfx_view_get();
    const f32 n = v && v->near_clip > 0.0f ? v->near_clip : 1.0f;
    const f32 f = v && v->far_clip > n ? v->far_clip : n * 1000.0f;
    const f32 fov = v && v->fov > 0.0f && v->fov < 180.0f ? v->fov : 90.0f;
    const f32 aspect = viewport[2] > 0 && viewport[3] > 0 ? static_cast<f32>(viewport[2]) / static_cast<f32>(viewport[3])
                                                          : reference_aspect_fallback;
    const f32 sx = 1.0f / std::tan(fov * 3.14159265f / 360.0f);
    // The camera looks along -z of its frame (tolv/gfx_view.h): a point's depth is -z, so w takes
    // -z and the near and far planes at z = -n and z = -f land on -1 and +1.
    f32 p[16] = {};
    p[0] = sx;
    p[5] = sx * aspect;
    p[10] = -(f + n) / (f - n);
    p[11] = -1.0f;
    p[14] = -2.0f * f * n / (f - n);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(p);
    glMatrixMode(GL_MODELVIEW);
}

void gl_renderer_t::load_modelview() const
{
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(view_inverse);
    glMultMatrixf(world);
}

// Binds one fibre of the vertex stream as its array (or as the constant of a fibre with one
// value for every vertex); false when the stream does not carry it.
bool gl_renderer_t::bind_fibre(i32 code, i32 unit)
{
    const uintptr_t* f = fibre_of(vertex_words, code);
    const auto* data = reinterpret_cast<const void*>(f[gfx_fibre_data_word]);
    const auto stride = static_cast<GLsizei>(f[gfx_fibre_stride_word]);
    if (code == gfx_fibre_position) {
        if (!fibre_present(vertex_words, code, gfx_format_float3) || stride == 0) return false;
        glVertexPointer(3, GL_FLOAT, stride, data);
        glEnableClientState(GL_VERTEX_ARRAY);
        return true;
    }
    if (code == 2) {
        if (!fibre_present(vertex_words, code, gfx_format_float3)) return false;
        if (stride == 0) {
            glNormal3fv(static_cast<const f32*>(data));
            return true;
        }
        glNormalPointer(GL_FLOAT, stride, data);
        glEnableClientState(GL_NORMAL_ARRAY);
        return true;
    }
    if (code == gfx_fibre_colour) {
        if (!fibre_present(vertex_words, code, gfx_format_colour)) return false;
        if (stride == 0) {
            const u32 c = *static_cast<const u32*>(data);
            glColor4ub(static_cast<u8>(c >> 16), static_cast<u8>(c >> 8), static_cast<u8>(c), static_cast<u8>(c >> 24));
            return true;
        }
        // 0xAARRGGBB words: blue, green, red, alpha in memory.
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, data);
        glEnableClientState(GL_COLOR_ARRAY);
        return true;
    }
    if (!fibre_present(vertex_words, code, gfx_format_float2)) return false;
    glClientActiveTexture(GL_TEXTURE0 + static_cast<u32>(unit));
    if (stride == 0) {
        glMultiTexCoord2fv(GL_TEXTURE0 + static_cast<u32>(unit), static_cast<const f32*>(data));
    } else {
        glTexCoordPointer(2, GL_FLOAT, stride, data);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glClientActiveTexture(GL_TEXTURE0);
    return true;
}

void gl_renderer_t::draw(i32 vertices, i32 indices)
{
    const uintptr_t prim = primitive;
    const u16* list = index_data;
    primitive = gfx_prim_triangles;
    index_data = nullptr;
    if (!vertex_bound || vertices <= 0 || indices <= 0 || vertex_words[0] < static_cast<uintptr_t>(vertices)) return;
    const bool line = prim == gfx_prim_lines || prim == gfx_prim_line_strip;
    // The vertex colours stand for the material's colours from before the first of them is set:
    // a colour of one value for every vertex (the grass's light colour) is set once, below, and
    // taken only by a colour material already enabled.
    const bool lighting = !line && lit && light_on;
    const bool colour_lit = lighting && colour_material && fibre_present(vertex_words, gfx_fibre_colour, gfx_format_colour);
    if (colour_lit) {
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
    }
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    if (!bind_fibre(gfx_fibre_position, 0)) {
        glDisable(GL_COLOR_MATERIAL);
        return;
    }
    const bool normals = bind_fibre(2, 0);
    const bool colours = bind_fibre(gfx_fibre_colour, 0);
    for (i32 u = 0; u < gl_texture_units; ++u) (void)bind_fibre(gfx_fibre_texcoord0 + u, u);
    load_projection();
    load_modelview();

    // A lit surface whose stream has no normals is lit as if it faced up, as the ground does; one
    // drawn while no light is set shows its material's diffuse colour (a material without a
    // texture is that colour, not white).
    if (lighting) glEnable(GL_LIGHTING);
    if (lighting && !normals) glNormal3f(0.0f, 1.0f, 0.0f);
    if (!line && lit && !lighting && !colours) glColor4fv(material_diffuse);
    const u32 program = program_file[0] && !line ? programs.program(program_file, fog_mode) : 0;
    if (program) {
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        context.arb.bind_program(GL_FRAGMENT_PROGRAM_ARB, program);
    }
    if (line) {
        // Lines show their colour alone.
        glActiveTexture(GL_TEXTURE0);
        glDisable(GL_TEXTURE_2D);
    }
    const GLenum mode = prim == gfx_prim_lines ? GL_LINES : prim == gfx_prim_line_strip ? GL_LINE_STRIP : GL_TRIANGLES;
    if (list && !line) glDrawElements(mode, indices, GL_UNSIGNED_SHORT, list);
    else glDrawArrays(mode, 0, indices < vertices ? indices : vertices);

    if (line) glEnable(GL_TEXTURE_2D);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    for (i32 u = 0; u < gl_texture_units; ++u) {
        glClientActiveTexture(GL_TEXTURE0 + static_cast<u32>(u));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glClientActiveTexture(GL_TEXTURE0);
}

namespace {

// Where a frame's glyphs come from: the strike of the font rendered at the size the layout's
// glyphs are shown at, and what that strike still has to be scaled by (1 when the font holds
// the size shown, as it does for the modes the device offers).
struct glyph_source_t {
    const pml_glyph_t* glyphs;   // borrowed from the font
    f32 x_scale;                 // pixels a strike pixel takes across
    f32 y_scale;                 // and down
};

glyph_source_t glyph_source(const pml_font_t* font, f32 x_ratio, f32 y_ratio)
{
    if (font->strike_count == 0) return {font->glyphs, x_ratio, y_ratio};   // a file without sizes: scaled
    const f32 want_x = font->strikes[0].x_size * x_ratio;
    const f32 want_y = font->strikes[0].y_size * y_ratio;
    const pml_strike_t* best = &font->strikes[0];
    f32 best_miss = 0.0f;
    for (u32 i = 0; i < font->strike_count; ++i) {
        const pml_strike_t& s = font->strikes[i];
        const f32 miss = std::fabs(s.x_size - want_x) + std::fabs(s.y_size - want_y);
        if (i == 0 || miss < best_miss) {
            best = &s;
            best_miss = miss;
        }
    }
    // Sizes are whole 1/64 pixels, rounded as the converter rounds them.
    const bool exact = std::fabs(best->x_size - want_x) <= 0.5f && std::fabs(best->y_size - want_y) <= 0.5f;
    return {best->glyphs, exact ? 1.0f : want_x / best->x_size, exact ? 1.0f : want_y / best->y_size};
}

}  // namespace

// The UI's quads over the whole frame: reference units (1024 x 768, y up) to pixels, glyphs
// from the font's atlas as coverage, images from their materials' first texture (or, without
// one, the material's diffuse colour), each tinted by its quad's colour and blended over what is drawn by its alpha; an image whose material
// darkens takes its colour's share of light off what lies below (white: black), one that
// modulates multiplies it.
//
// A glyph is not its layout box stretched to the screen: its pen and base line are put on whole
// pixels and its ink is drawn from the strike of the size it is shown at, texel for pixel, so
// that it shows as FreeType renders it at that size; a stretched 16-pixel glyph at 800 x 600
// would lose every row that falls between two pixel centres (the bar of an "F" or an "E").
void gl_renderer_t::draw_ui_quads(const ui_draw_item_t* items, u32 from, u32 to)
{
    if (!items || from >= to) return;
    f32 ref_w = 1024.0f;
    f32 ref_h = 768.0f;
    ui_get_reference_mode(&ref_w, &ref_h);
    glViewport(0, 0, context.width, context.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, ref_w, 0.0, ref_h, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_FOG);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (i32 u = gl_texture_units - 1; u >= 0; --u) {
        glActiveTexture(GL_TEXTURE0 + static_cast<u32>(u));
        glDisable(GL_TEXTURE_CUBE_MAP);
        for (GLenum g : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q}) glDisable(g);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        if (u > 0) glDisable(GL_TEXTURE_2D);
    }
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const pml_font_t* font = pml_font();
    const u32 atlas = textures.of_font(font);
    const f32 x_ratio = static_cast<f32>(context.width) / ref_w;    // pixels a reference unit takes
    const f32 y_ratio = static_cast<f32>(context.height) / ref_h;
    const glyph_source_t glyphs = glyph_source(font, x_ratio, y_ratio);
    const f32 atlas_w = font->atlas_width;
    const f32 atlas_h = font->atlas_height;
    u32 bound = 0;
    u32 blending = 0;   // the material flags the blend function was set for
    for (u32 i = from; i < to; ++i) {
        const ui_draw_item_t& item = items[i];
        const pml_quad_t& q = item.quad;
        if (q.hidden) continue;
        u32 texture = textures.white;
        u32 flags = 0;
        u32 tint = 0xffffffffu;
        if (q.glyph >= 0) {
            if (!atlas) continue;
            texture = atlas;
        } else if (item.src) {
            const gl_textures_t::entry_t e = textures.of_material(item.src);
            texture = e.name;
            flags = e.shader_flags & (ui_darken | ui_modulate);
            tint = e.tint;
        }
        if (texture != bound) {
            glBindTexture(GL_TEXTURE_2D, texture);
            bound = texture;
        }
        if (flags != blending) {
            if (flags & ui_darken) glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
            else if (flags & ui_modulate) glBlendFunc(GL_DST_COLOR, GL_ZERO);
            else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            blending = flags;
        }
        u32 c = q.color;
        if (tint != 0xffffffffu) {
            u32 mixed = 0;
            for (u32 shift = 0; shift < 32; shift += 8)
                mixed |= (((c >> shift) & 0xffu) * ((tint >> shift) & 0xffu) + 127u) / 255u << shift;
            c = mixed;
        }
        glColor4ub(static_cast<u8>(c >> 16), static_cast<u8>(c >> 8), static_cast<u8>(c), static_cast<u8>(c >> 24));
        f32 x[4] = {q.box.left, q.box.right, q.box.right, q.box.left};
        f32 y[4] = {q.box.top, q.box.top, q.box.bottom, q.box.bottom};
        if (item.turned) {
            std::memcpy(x, item.corner_x, sizeof x);
            std::memcpy(y, item.corner_y, sizeof y);
        }
        const bool uv = q.uv[0] != q.uv[2] || q.uv[1] != q.uv[3];
        f32 s[4] = {uv ? q.uv[0] : 0.0f, uv ? q.uv[2] : 1.0f, uv ? q.uv[2] : 1.0f, uv ? q.uv[0] : 0.0f};
        f32 t[4] = {uv ? q.uv[1] : 0.0f, uv ? q.uv[1] : 0.0f, uv ? q.uv[3] : 1.0f, uv ? q.uv[3] : 1.0f};
        if (q.glyph >= 0) {
            const u32 c = static_cast<u32>(q.glyph) & 0xffu;
            const pml_glyph_t& g = glyphs.glyphs[c];
            if (g.width == 0 || g.height == 0) continue;
            // The pen and the base line as the layout placed them, on whole pixels.
            const f32 pen = std::round((q.box.left + q.pen) * x_ratio);
            const f32 base = std::round((q.box.top - q.rise) * y_ratio);
            f32 left = (pen + g.left * glyphs.x_scale) / x_ratio;
            f32 right = (pen + (g.left + g.width) * glyphs.x_scale) / x_ratio;
            f32 top = (base + g.top * glyphs.y_scale) / y_ratio;
            f32 bottom = (base + (g.top - g.height) * glyphs.y_scale) / y_ratio;
            const f32 ink_x = static_cast<f32>(g.atlas_x + (g.left - g.box_left()));
            f32 s0 = ink_x / atlas_w, s1 = (ink_x + g.width) / atlas_w;
            f32 t0 = g.atlas_y / atlas_h, t1 = (g.atlas_y + g.height) / atlas_h;
            // A clip's cut edges stop the ink, its texels with it.
            if ((q.flags & pml_cut_left) && left < q.box.left) {
                s0 += (s1 - s0) * (q.box.left - left) / (right - left);
                left = q.box.left;
            }
            if ((q.flags & pml_cut_right) && right > q.box.right) {
                s1 -= (s1 - s0) * (right - q.box.right) / (right - left);
                right = q.box.right;
            }
            if ((q.flags & pml_cut_top) && top > q.box.top) {
                t0 += (t1 - t0) * (top - q.box.top) / (top - bottom);
                top = q.box.top;
            }
            if ((q.flags & pml_cut_bottom) && bottom < q.box.bottom) {
                t1 -= (t1 - t0) * (q.box.bottom - bottom) / (top - bottom);
                bottom = q.box.bottom;
            }
            if (left >= right || bottom >= top) continue;
            x[0] = x[3] = left;
            x[1] = x[2] = right;
            y[0] = y[1] = top;
            y[2] = y[3] = bottom;
            s[0] = s[3] = s0;
            s[1] = s[2] = s1;
            t[0] = t[1] = t0;
            t[2] = t[3] = t1;
        }
        glBegin(GL_QUADS);
        for (i32 k = 0; k < 4; ++k) {
            glTexCoord2f(s[k], t[k]);
            glVertex2f(x[k], y[k]);
        }
        glEnd();
    }
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    if (fog_mode) glEnable(GL_FOG);
    glViewport(viewport[0], context.height - viewport[1] - viewport[3], viewport[2], viewport[3]);
}
