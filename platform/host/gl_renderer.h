// The GL device's back end: the host's graphics calls turned into OpenGL (compatibility profile)
// on the device's context, for the frame buffer the device made. Fixed-function vertex stage,
// ARB fragment programs from the shader library's files, textures from texture items, the
// fixed-function fog and light 0, and the UI's quads with the font's atlas. The recording back
// end keeps logging every call beside it. docs/formats/gl_device.md gives the engine codes the
// calls take and what the device makes of them.
#pragma once

#include <vector>

#include "platform/host/gl_context.h"
#include "platform/host/gl_programs.h"
#include "platform/host/gl_textures.h"
#include "tolv/gfx_types.h"

struct c_item_t;
struct ui_draw_item_t;

constexpr i32 gl_texture_units = 4;   // units the device offers (gfx_query 0)
constexpr i32 gl_max_cubes = 4;       // cube drawables (the reflection cube) drawn at once

// A cube drawable: a cube texture whose faces are drawn through a frame buffer object of its
// own, and shown wherever its texture object is bound.
struct gl_cube_t {
    const void* drawable = nullptr;   // the host's drawable; null for a free slot; borrowed
    char texture_name[128] = {};      // the path of the texture object it was made for
    u32 texture = 0;                  // the GL cube texture
    u32 framebuffer = 0;
    u32 depth = 0;                    // depth render buffer of one face
    i32 size = 0;                     // pixels of a face's edge
};

class gl_renderer_t {
public:
    gl_context_t context;                       // the context and its frame buffer object
    gl_textures_t textures;                     // textures made so far
    gl_programs_t programs;                     // fragment programs compiled so far
    const gfx_fbuffer_t* fbuffer = nullptr;     // the frame buffer drawn for; borrowed from the model
    std::vector<u8> capture;                    // a frame read back: width x height x 3, sized at open
    f32 view[16] = {};                          // camera matrix (gfx_matrix_load 0), row vectors
    f32 view_inverse[16] = {};
    f32 world[16] = {};                         // object matrix (gfx_matrix_load 1)
    i32 viewport[4] = {};                       // x, y from the top left, width, height
    uintptr_t vertex_words[gfx_vertex_stream_words] = {};   // the bound vertex stream, copied
    bool vertex_bound = false;
    uintptr_t primitive = gfx_prim_triangles;   // of the bound index stream
    const u16* index_data = nullptr;            // its u16 indices, or null (vertices in order)
    char program_file[128] = {};                // the bound fragment program's file; "" fixed function
    i32 fog_mode = 0;                           // 0 none, 1 exp, 2 exp2, 3 linear
    bool lit = false;                           // the state block asked for lighting (gfx_material)
    bool colour_material = false;               // gfx_color_material(1) in the state block
    f32 material_diffuse[4] = {1, 1, 1, 1};     // the state block's material colour (gfx_material)
    bool light_on = false;                      // light 0 set (gfx_light with a record)
    bool unit_bound[gl_texture_units] = {};     // a texture was bound in the state block
    bool unit_texgen[gl_texture_units] = {};    // texture coordinates generated on the unit
    f32 gamma = 1.0f;                           // the window's gamma
    gl_cube_t cubes[gl_max_cubes];              // cube drawables made on this device
    i32 target_height = 0;                      // pixel rows of what is drawn into now
    u32 frame = 1;                              // frames begun since the device opened, from 1
    void* frame_fence = nullptr;                // the last frame handed over (a GLsync), until it is drawn

    gl_renderer_t() = default;
    gl_renderer_t(const gl_renderer_t&) = delete;
    gl_renderer_t& operator=(const gl_renderer_t&) = delete;

    // Opens the context for a frame buffer of the window's size; false, reported, when it cannot.
    [[nodiscard]] bool open(gl_output_t output, const char* title, i32 width, i32 height, bool fullscreen,
                            const gfx_fbuffer_t* target);
    void close();
    bool is_open() const { return context.is_open(); }
    // Whether a render context is one this device draws into: its frame buffer or a cube.
    bool draws_into(const void* target) const;

    // Cube drawables: made and dropped with the host's drawable; an update of a face draws into it.
    void cube_create(const void* drawable, const c_item_t* texture, i32 size);
    void cube_destroy(const void* drawable);
    void cube_begin(const void* drawable, i32 face);
    void cube_end(const void* drawable);

    // Frame.
    void begin_frame();
    void swap();
    // Reads the frame into capture (top row first); false when nothing is open.
    bool read_frame();
    void set_gamma(f32 value);

    // Buffers and view.
    void clear_color(f32 red, f32 green, f32 blue, f32 alpha);
    void clear(bool colour, bool depth, bool stencil);
    void color_mask(bool red, bool green, bool blue, bool alpha);
    void depth_mask(bool write);
    void set_viewport(i32 x, i32 y, i32 width, i32 height);
    void matrix_load(i32 mode, const f32* values);

    // State blocks: each begins from the default state (no blending, no culling, depth test less
    // or equal with writes on, no alpha test, no offset, white textures, no texture generation).
    void begin_statechange();
    void texture_shader(const c_item_t* program_item);
    void texture_object(i32 unit, const c_item_t* texture);
    void texture_const(i32 index, const f32* four);
    void blend_func(i32 source, i32 destination);
    void blend_color(const f32* rgba);
    void alpha_func(i32 function, f32 reference);
    void cull_mode(i32 mode);
    void depth_func(i32 function);
    void depth_offset(f32 factor, f32 units);
    void texgen(i32 unit, i32 coordinate, i32 mode);
    void texgen_plane(i32 unit, i32 coordinate, i32 kind, const f32* plane);
    void disable(i32 capability);
    void fog(const u32* record);
    void material(const void* colour_block);
    void light_model_color(i32 separate_specular);
    void color_material(i32 on);
    void light(i32 index, const r_light_t* record);

    // Geometry.
    void vertex_stream(const uintptr_t* stream);
    void index_stream(const uintptr_t* stream);
    void draw(i32 vertices, i32 indices);

    // UI: quads [from, to) of the list, over the whole frame in reference units.
    void draw_ui_quads(const ui_draw_item_t* items, u32 from, u32 to);

private:
    gl_cube_t* cube_of(const void* drawable);
    void load_projection() const;
    void load_modelview() const;
    bool bind_fibre(i32 code, i32 unit);
};

// The GL device's back end (one for the host); draws() is null unless the context is its own.
TOLV_API gl_renderer_t& gl_renderer();
gl_renderer_t* gl_renderer_for(const void* target);
