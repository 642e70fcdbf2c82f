// A frame buffer of the GL device for tests that look at pixels: the device added beside the
// headless one, offscreen on EGL's surfaceless platform (llvmpipe), a small window's frame buffer
// opened, and helpers that draw hand-made streams through the host's graphics calls and read the
// frame back. A machine without the surfaceless platform skips these tests with the reason.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/gfx_devices.h"
#include "platform/host/gl_context.h"
#include "platform/host/host.h"
#include "testkit/testkit.h"
#include "tolv/gfx_view.h"

// A whole file of the repository or the build, as bytes; empty when absent.
inline std::string gl_test_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A PNG of one colour, as bytes.
inline std::string png_of(u8 r, u8 g, u8 b, int side)
{
    std::vector<u8> texels(static_cast<size_t>(side) * side * 3);
    for (size_t i = 0; i < texels.size(); i += 3) {
        texels[i] = r;
        texels[i + 1] = g;
        texels[i + 2] = b;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(side);
    image.height = static_cast<png_uint_32>(side);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, texels.data(), 0, nullptr));
    std::string bytes(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, texels.data(), 0, nullptr));
    return bytes;
}

// The 17 words of gfx_material: ambient and diffuse of one grey level, opaque; no highlight.
inline std::array<float, 17> grey_material(float level)
{
    std::array<float, 17> colours{};
    for (int i = 0; i < 4; ++i) colours[static_cast<size_t>(i)] = colours[static_cast<size_t>(4 + i)] = level;
    colours[11] = colours[15] = 1.0f;
    return colours;
}

// Light 0 of a grey sun: its diffuse and ambient levels and the vector towards it (words 14-16).
inline r_light_t grey_sun(float diffuse, float ambient, const float* towards)
{
    r_light_t sun{};
    for (int i = 0; i < 3; ++i) {
        sun.diffuse[i] = diffuse;
        sun.ambient[i] = ambient;
    }
    std::memcpy(&sun.tail[5], towards, 3 * sizeof(float));
    return sun;
}

struct rgb_t {
    int r, g, b;
    int sum() const { return r + g + b; }
};

// One quad of a hand-made draw: four corners (x, y, z), a normal and a colour word for each.
struct gl_quad_t {
    float corners[4][3];
    float normal[3];
};

class gl_frame_test_t : public host_fixture_t {
protected:
    // Opens the GL device's frame buffer of width x height; skips the test without EGL.
    void open_frame(int width, int height)
    {
        device = host_gfx_add_gl_device();
        ASSERT_NE(device, nullptr);
        host_gl_set_output(gl_output_t::offscreen);
        const gfx_pixelformat_t format{32, 24, gfx_pf_game_flags, 1};
        oswindow_t* window = nullptr;
        const bool ready = tw_oswindow_init("Tarnwold 3", "game", 100) && tw_gfx_init_devices() &&
                           tw_gfx_device_init(device) && tw_gfx_mode_init(device, -1, 0, false) &&
                           (window = tw_oswindow_create(oswindow_kind_main, nullptr, &format, width, height, false));
        ASSERT_TRUE(ready);
        fb = tw_gfx_fbuffer_create(device, window, &format);
        if (!fb && log_count_containing(msg_error, "[gl] EGL") > 0) GTEST_SKIP() << "no EGL surfaceless platform here";
        ASSERT_NE(fb, nullptr);
        w = width;
        h = height;
    }

    // Copies a program file of the repository's data folder into the test's data folder and maps
    // it as the shader library does; the item (released at TearDown).
    c_item_t* program(const std::string& path)
    {
        write_file(path, gl_test_file(std::string(TW_SOURCE_DIR) + "/data" + path));
        c_item_t* item = tw_mm_map(path.c_str(), 0xa00);
        EXPECT_NE(item, nullptr) << path;
        if (item) items.push_back(item);
        return item;
    }

    void TearDown() override
    {
        for (c_item_t* item : items) (void)tw_ci_dec_refs(item);
        items.clear();
        host_fixture_t::TearDown();
    }

    // A frame from a camera at the origin looking along -z (y up), 90 degrees across, cleared to
    // the colour; body draws inside it.
    template <typename body_t> void frame(const float* clear, body_t body)
    {
        const gfx_view_t view{1.0f, 1000.0f, 90.0f, 0, 0, w, h};
        ASSERT_TRUE(gfx_view_push(&view));
        tw_gfx_begin_frame(device);
        tw_gfx_begin_update(fb, 3);
        tw_gfx_viewport(fb, 0, 0, w, h);
        tw_gfx_depth_mask(fb, true);
        tw_gfx_color_mask(fb, true, true, true, true);
        tw_gfx_clear_color(fb, clear[0], clear[1], clear[2], 1.0f);
        tw_gfx_clear(fb, 1, 1, 1, 0);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        tw_gfx_matrix_load(fb, gfx_matrix_view, identity);
        tw_gfx_matrix_identity(fb, gfx_matrix_world);
        body();
        tw_gfx_end_update(fb);
        tw_gfx_end_frame(device);
        (void)gfx_view_pop();
    }

    // The state of a lit pass: the sun as light 0, the program, the vertex colours standing for
    // the material's and the material's colours.
    void lit_state(const r_light_t& sun, c_item_t* program, const std::array<float, 17>& colours)
    {
        tw_gfx_light(fb, 0, &sun);
        tw_gfx_begin_statechange(fb);
        tw_gfx_texture_shader(fb, program);
        tw_gfx_color_material(fb, 1);
        tw_gfx_material(fb, colours.data());
        tw_gfx_end_statechange(fb);
    }

    // Draws quads as one indexed triangle list with positions and normals.
    void draw_quads(const std::vector<gl_quad_t>& quads)
    {
        positions.clear();
        normals.clear();
        indices.clear();
        for (const gl_quad_t& q : quads) {
            const u16 base = static_cast<u16>(positions.size() / 3);
            for (const auto& c : q.corners) {
                positions.insert(positions.end(), c, c + 3);
                normals.insert(normals.end(), q.normal, q.normal + 3);
            }
            for (u16 i : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<u16>(base + i));
        }
        uintptr_t stream[gfx_vertex_stream_words] = {};
        stream[0] = positions.size() / 3;
        stream[1] = (1u << gfx_fibre_position) | (1u << 2);
        uintptr_t* p = stream + gfx_stream_header_words + gfx_fibre_position * gfx_fibre_words;
        p[gfx_fibre_data_word] = reinterpret_cast<uintptr_t>(positions.data());
        p[gfx_fibre_stride_word] = 12;
        p[gfx_fibre_format_word] = gfx_format_float3;
        uintptr_t* n = stream + gfx_stream_header_words + 2 * gfx_fibre_words;
        n[gfx_fibre_data_word] = reinterpret_cast<uintptr_t>(normals.data());
        n[gfx_fibre_stride_word] = 12;
        n[gfx_fibre_format_word] = gfx_format_float3;
        uintptr_t index_stream[gfx_index_stream_words] = {};
        index_stream[0] = indices.size();
        index_stream[gfx_index_primitive_word] = gfx_prim_triangles;
        index_stream[gfx_index_data_word] = reinterpret_cast<uintptr_t>(indices.data());
        tw_gfx_vertex_stream(fb, stream);
        tw_gfx_index_stream(fb, index_stream);
        tw_gfx_draw(fb, static_cast<i32>(stream[0]), static_cast<i32>(indices.size()));
    }

    // The frame read back, top row first.
    void read_back()
    {
        const u8* pixels = nullptr;
        int rw = 0;
        int rh = 0;
        ASSERT_TRUE(host_gl_read_frame(&pixels, &rw, &rh));
        ASSERT_EQ(rw, w);
        ASSERT_EQ(rh, h);
        frame_pixels.assign(pixels, pixels + static_cast<size_t>(w) * h * 3);
    }

    // A pixel of the last read frame, x from the left, y from the top.
    rgb_t at(int x, int y) const
    {
        const u8* p = &frame_pixels[(static_cast<size_t>(y) * w + x) * 3];
        return {p[0], p[1], p[2]};
    }

    gfx_device_t* device = nullptr;
    gfx_fbuffer_t* fb = nullptr;
    int w = 0;
    int h = 0;
    std::vector<u8> frame_pixels;
    std::vector<c_item_t*> items;
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<u16> indices;
};
