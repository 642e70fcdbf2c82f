// Shared by the fuzz targets of the GL device's files: the host's GL device on Mesa's surfaceless
// platform (no display needed), the built data folder mounted at "/" with a folder of the run's
// own above it for the input. Each run opens the device's frame buffer, draws one quad in a frame
// with a fragment program and a texture as the renderer's passes set them (the device compiles the
// program and reads the texture at their first use), and closes the frame buffer, which lets go of
// every program and texture read, so that the next run reads its input anew.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "fuzz/fuzz_host.h"
#include "platform/host/gfx_devices.h"
#include "platform/host/gl_context.h"
#include "tolv/gfx_view.h"

struct fuzz_gl_t {
    gfx_device_t* device = nullptr;   // the GL device
    oswindow_t* window = nullptr;     // the main window, offscreen
    std::string overlay;              // host folder mounted at "/" above the data folder
};

inline constexpr gfx_pixelformat_t fuzz_gl_format{32, 24, gfx_pf_game_flags, 1};

inline fuzz_gl_t& fuzz_gl()
{
    static fuzz_gl_t gl;
    if (gl.device) return gl;
    fuzz_bind_host();
    if (tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0) < 0) std::abort();
    gl.overlay = fuzz_temp_folder("gl");
    if (tw__vfs_mount_device("/", gl.overlay.c_str(), 1, 0) < 0) std::abort();
    gl.device = host_gfx_add_gl_device();
    host_gl_set_output(gl_output_t::offscreen);
    host_gfx_log_calls(false);
    if (!gl.device || !tw_oswindow_init("Tarnwold 3", "game", 100) || !tw_gfx_init_devices() ||
        !tw_gfx_device_init(gl.device) || !tw_gfx_mode_init(gl.device, -1, 0, false))
        std::abort();
    gl.window = tw_oswindow_create(oswindow_kind_main, nullptr, &fuzz_gl_format, 16, 16, false);
    if (!gl.window) std::abort();
    return gl;
}

// Writes the bytes at the virtual path of the overlay, over the shipped file of that path.
inline void fuzz_gl_write(const char* path, const void* data, size_t size)
{
    fuzz_write_at(fuzz_gl().overlay, path, data, size);
}

// One frame of a quad drawn with the program and the texture (either may be null), in every fog
// mode the device compiles programs for; false when the frame buffer could not be opened.
inline bool fuzz_gl_draw(c_item_t* program, c_item_t* texture)
{
    fuzz_gl_t& gl = fuzz_gl();
    gfx_fbuffer_t* fb = tw_gfx_fbuffer_create(gl.device, gl.window, &fuzz_gl_format);
    if (!fb) return false;
    const gfx_view_t view{1.0f, 1000.0f, 90.0f, 0, 0, 16, 16};
    if (!gfx_view_push(&view)) std::abort();
    tw_gfx_begin_frame(gl.device);
    tw_gfx_begin_update(fb, 3);
    tw_gfx_viewport(fb, 0, 0, 16, 16);
    tw_gfx_clear(fb, 1, 1, 1, 0);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    tw_gfx_matrix_load(fb, gfx_matrix_view, identity);
    tw_gfx_matrix_identity(fb, gfx_matrix_world);
    const float positions[12] = {-5, -5, -10, -5, 5, -10, 5, 5, -10, 5, -5, -10};
    const float normals[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    const u16 indices[6] = {0, 1, 2, 0, 2, 3};
    for (u32 mode = 0; mode <= 3; ++mode) {
        u32 fog[9] = {1, mode};
        const float start = 10.0f, end = 100.0f, density = 0.01f;
        std::memcpy(&fog[2], &start, 4);
        std::memcpy(&fog[3], &end, 4);
        std::memcpy(&fog[4], &density, 4);
        tw_gfx_fog(fb, mode ? fog : nullptr);
        tw_gfx_begin_statechange(fb);
        tw_gfx_texture_shader(fb, program);
        tw_gfx_texture_object(fb, 0, texture);
        tw_gfx_end_statechange(fb);
        uintptr_t stream[gfx_vertex_stream_words] = {};
        stream[0] = 4;
        stream[1] = (1u << gfx_fibre_position) | (1u << 2);
        uintptr_t* p = stream + gfx_stream_header_words + gfx_fibre_position * gfx_fibre_words;
        p[gfx_fibre_data_word] = reinterpret_cast<uintptr_t>(positions);
        p[gfx_fibre_stride_word] = 12;
        p[gfx_fibre_format_word] = gfx_format_float3;
        uintptr_t* n = stream + gfx_stream_header_words + 2 * gfx_fibre_words;
        n[gfx_fibre_data_word] = reinterpret_cast<uintptr_t>(normals);
        n[gfx_fibre_stride_word] = 12;
        n[gfx_fibre_format_word] = gfx_format_float3;
        uintptr_t index_stream[gfx_index_stream_words] = {};
        index_stream[0] = 6;
        index_stream[gfx_index_primitive_word] = gfx_prim_triangles;
        index_stream[gfx_index_data_word] = reinterpret_cast<uintptr_t>(indices);
        tw_gfx_vertex_stream(fb, stream);
        tw_gfx_index_stream(fb, index_stream);
        tw_gfx_draw(fb, 4, 6);
    }
    tw_gfx_fog(fb, nullptr);
    tw_gfx_end_update(fb);
    tw_gfx_end_frame(gl.device);
    (void)gfx_view_pop();
    tw_gfx_fbuffer_destroy(fb);
    return true;
}
