// Records of the host's graphics device model and windows that the game fills or reads: driver,
// device, frame buffer and window handles, the video mode record, the pixel-format request and
// the rendering device's capability settings.
#pragma once

#include "tolv/types.h"

struct gfx_driver_t;    // a rendering driver; the host's, opaque (gfx_driver_name gives its name)
struct gfx_fbuffer_t;   // a frame buffer, the render context drawn into; the host's, opaque
struct oswindow_t;      // an operating-system window; the host's, opaque
struct gfx_drawable_t;  // an off-screen render target (a cube or a texture); the host's, opaque
struct r_proto_t;       // a render prototype: one part of a model to draw (tolv/render_queue.h)

// Window kinds of oswindow_create and oswindow_get_window.
constexpr i32 oswindow_kind_main = 2;     // the game's window, the one the frame buffer draws into
constexpr i32 oswindow_kind_parking = 4;  // small hidden window kept while a fullscreen game is inactive

// A video mode as gfx_mode_get fills it.
struct gfx_mode_t {
    i32 width;     // pixels
    i32 height;    // pixels
    i32 bits;      // bits per pixel
    i32 refresh;   // Hz
};

// Fixed flags of a pixel-format request; a format offers a request only when it has all of them.
constexpr u32 gfx_pf_draw_to_window = 0x1;
constexpr u32 gfx_pf_double_buffer = 0x2;
constexpr u32 gfx_pf_rgba = 0x4;
constexpr u32 gfx_pf_accelerated = 0x8;
constexpr u32 gfx_pf_game_flags = gfx_pf_draw_to_window | gfx_pf_double_buffer | gfx_pf_rgba | gfx_pf_accelerated;

// A pixel format: what the game asks gfx_pixelformat_choose for, and what it answers.
struct gfx_pixelformat_t {
    i32 color_bits;   // colour bits per pixel (16 or 32)
    i32 depth_bits;   // depth buffer bits (16 or 24)
    u32 flags;        // gfx_pf_* bits
    i32 id;           // the host's number of the format in the chosen record; 0 in a request
};

// One capability setting of a rendering device (texture depth, filtering ...): a host object
// the game reads and sets as text. The device's settings form a list (gfx_device_get_hw_state).
struct gfx_device_setting_t {
    const char* name;            // capability name; the key it has in "/hw_caps.def"
    u8 not_stored;               // non-zero: the setting is never written to "/hw_caps.def"
    gfx_device_setting_t* next;  // the device's next setting; null ends the list
    // Current text into buffer: at most size - 1 characters and a terminator; flag is 0. Returns
    // the length written, -1 when size is below 1.
    i32 (*get_text)(const gfx_device_setting_t* setting, char* buffer, i32 size, i32 flag);
    // Default text, as get_text.
    i32 (*get_default_text)(const gfx_device_setting_t* setting, char* buffer, i32 size);
    // Takes a new value; false, and the value unchanged, when the text is no value of the setting.
    bool (*set_text)(gfx_device_setting_t* setting, const char* text);
    // Range of a ranged setting, as get_text; null for a setting without a range.
    i32 (*get_min_text)(const gfx_device_setting_t* setting, char* buffer, i32 size);
    i32 (*get_max_text)(const gfx_device_setting_t* setting, char* buffer, i32 size);
};

// A rendering device of a driver, as gfx_device_get gives it. The host owns the record.
struct gfx_device_t {
    char name[64];           // compared with r_device; names its object in "/hw_caps.def"
    char description[128];   // shown in the device list of the options
};

// Statistics of gfx_query.
constexpr i32 gfx_query_texture_units = 0;   // texture units of the device
constexpr i32 gfx_stat_triangles = 20;   // triangles drawn since gfx_reset_stats
constexpr i32 gfx_stat_materials = 24;   // material changes since gfx_reset_stats

// Matrices of gfx_matrix_load and gfx_matrix_identity.
constexpr i32 gfx_matrix_view = 0;
constexpr i32 gfx_matrix_world = 1;

// A light as the renderer takes it (gfx_light): 31 words, of which the host reads the two
// colour triples; the rest belongs to the shader library's light set-up.
struct r_light_t {
    u32 head[2];        // kind and flags
    f32 diffuse[3];     // red, green, blue [0, 1] (bytes 8-19)
    u32 spare;
    f32 ambient[3];     // red, green, blue [0, 1] (bytes 24-35)
    u32 tail[22];       // position, direction, attenuation
};
static_assert(sizeof(r_light_t) == 124, "a light record is 31 words");

struct c_item_t;
struct r_shader_inst_t;

// A draw the host copies into a counted render prototype (gfx_cache_data): the prototype holds
// its own copy of the streams, so the arrays are borrowed for the call only.
struct gfx_draw_desc_t {
    u32 mode;                        // the draw's flag word; kept as the prototype's sort key
    c_item_t* material;              // the prototype takes a reference; null: a plain draw
    const r_shader_inst_t* inst;     // the queue it goes to; null: no queue takes it
    i32 vertex_count;                // [>= 1]
    const float* positions;          // 3 floats a vertex; required
    const float* uvs;                // 2 floats a vertex, or null
    const u32* colours;              // one colour word a vertex, or null
    const u16* indices;              // a triangle list, or null: the vertices in order
    i32 index_count;                 // entries of indices [>= 0]
    const float* world;              // 16 floats kept for the frame (the world's frame data), or
                                     //   null: identity; borrowed by the prototype
};

// A captured frame: 3 bytes a pixel (red, green, blue), rows packed, top row first.
struct gfx_capture_t {
    i32 width;             // pixels
    i32 height;            // pixels
    const void* pixels;    // width x height x 3 bytes; borrowed for the callback
};
// Receives the capture of the frame gfx_screen_capture asked for, once, from gfx_try_capture.
using gfx_capture_fn = void (*)(const gfx_capture_t* capture);

// The engine's stream records as a back end reads them. A vertex stream is a header of two words
// (vertex count, mask of the fibres present) and sixteen fibre descriptors of six words by fibre
// code; a descriptor's word 1 points at its data, word 2 is its stride in bytes (0: one value for
// every vertex) and word 3 its format. An index stream is eight words: the index count, then the
// primitive, then the u16 indices of a triangle list (0: none given); the indices of a line
// primitive take the vertices in order.
constexpr i32 gfx_stream_header_words = 2;
constexpr i32 gfx_stream_fibres = 16;
constexpr i32 gfx_fibre_words = 6;
constexpr i32 gfx_vertex_stream_words = gfx_stream_header_words + gfx_stream_fibres * gfx_fibre_words;
constexpr i32 gfx_index_stream_words = 8;
constexpr i32 gfx_fibre_position = 0;                 // fibre code of the positions
constexpr i32 gfx_fibre_colour = 3;                   // fibre code of the colours
constexpr i32 gfx_fibre_texcoord0 = 8;                // fibre code of the first texture coordinates
constexpr i32 gfx_fibre_data_word = 1;                // descriptor words
constexpr i32 gfx_fibre_stride_word = 2;
constexpr i32 gfx_fibre_format_word = 3;
constexpr uintptr_t gfx_format_float3 = 0x306;       // three floats a vertex
constexpr uintptr_t gfx_format_colour = 0x401;       // one packed 32-bit colour a vertex
constexpr uintptr_t gfx_format_float2 = 0x206;       // two floats a vertex
constexpr uintptr_t gfx_format_u16 = 0x103;          // one u16 (an index)
constexpr uintptr_t gfx_format_constant = 0x20000000; // bit: the same value for every vertex
constexpr i32 gfx_index_primitive_word = 1;
constexpr i32 gfx_index_data_word = 2;
constexpr uintptr_t gfx_prim_triangles = 0;           // three indices a triangle
constexpr uintptr_t gfx_prim_lines = 1;               // two indices a segment
constexpr uintptr_t gfx_prim_line_strip = 2;          // each index after the first ends a segment
