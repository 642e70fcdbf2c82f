// The GL device drawing for real, offscreen on llvmpipe: the frame read back holds the clear
// colour and what was drawn where the camera sees it, a lit model is brighter where the sun
// falls on it, fog darkens with distance as the fog record says, textures show their PNG images,
// and the UI's text puts glyph pixels inside its box and nowhere else. Frames are small; every
// comparison states its tolerance.
#include <png.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "module/base/cache_item.h"
#include "module/entry/screenshot.h"
#include "platform/host/gl_renderer.h"
#include "tests/platform/host/gl_frame.h"
#include "tests/support/module_host.h"
#include "tolv/pml.h"
#include "tolv/texobj.h"
#include "tolv/ui_draw.h"
#include "tolv/ui_frame.h"

namespace {

constexpr int channel_tolerance = 3;   // a channel read back against one that was drawn exactly

void expect_near(rgb_t got, rgb_t want, int tolerance, const char* what)
{
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

// A quad at depth z in front of the camera (which looks along -z), spanning [x0, x1] x [y0, y1];
// its normal points back at the camera, or away with nz = 1.
gl_quad_t facing(float x0, float x1, float y0, float y1, float z, float nz = -1.0f)
{
    return {{{x0, y0, -z}, {x0, y1, -z}, {x1, y1, -z}, {x1, y0, -z}}, {0.0f, 0.0f, -nz}};
}

class gl_device_test : public gl_frame_test_t {
protected:
    // One frame over the clear colour: the quad drawn with the program and the texture on unit 0.
    void textured_frame(const float clear[3], c_item_t* shader, c_item_t* texture, const gl_quad_t& quad)
    {
        frame(clear, [&] {
            tw_gfx_begin_statechange(fb);
            tw_gfx_texture_shader(fb, shader);
            tw_gfx_texture_object(fb, 0, texture);
            tw_gfx_end_statechange(fb);
            draw_quads({quad});
        });
    }
};

// The camera looks along -z with y up: a quad left of and above the view axis fills the top-left
// quarter of the frame, the rest keeps the clear colour; the unlit program shows the quad white.
TEST_F(gl_device_test, the_frame_holds_the_clear_colour_and_what_the_camera_sees_where_it_sees_it)
{
    open_frame(64, 48);
    c_item_t* unlit = program("/shaders/arb/unlit.fgl");
    const float sky[3] = {0.2f, 0.4f, 0.6f};
    frame(sky, [&] {
        tw_gfx_begin_statechange(fb);
        tw_gfx_texture_shader(fb, unlit);
        tw_gfx_end_statechange(fb);
        draw_quads({facing(-20.0f, 0.0f, 0.0f, 20.0f, 10.0f)});
    });
    read_back();
    const rgb_t clear{51, 102, 153};
    expect_near(at(8, 6), {255, 255, 255}, channel_tolerance, "top left: the quad");
    expect_near(at(56, 6), clear, channel_tolerance, "top right: the clear colour");
    expect_near(at(8, 40), clear, channel_tolerance, "bottom left: the clear colour");
    expect_near(at(56, 40), clear, channel_tolerance, "bottom right: the clear colour");
    EXPECT_EQ(log_count_containing(msg_error, "[gl]"), 0);
}

// Light 0 as the shader library hands it on this path, at half strength (ambient 0.1, diffuse
// 0.5), drawn through the lit program, which counts it twice: the quad that faces the light
// takes ambient and diffuse light, the one turned away only the ambient. The camera looks along
// the view (the light's vector, +z, points back at it) and, turned by yaw 90, along -x with the
// light's vector +x: the side facing the light is lit whichever way the camera looks.
TEST_F(gl_device_test, a_lit_surface_is_brighter_where_the_sun_falls_on_it)
{
    open_frame(64, 48);
    c_item_t* lit = program("/shaders/arb/lit.fgl");
    const std::array<float, 17> colours = grey_material(0.8f);
    const float black[3] = {0, 0, 0};
    const float straight[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Turned: the camera's x axis is world -z, its z axis world +x (it looks along -x).
    const float turned[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    struct view_case_t {
        const char* name;
        const float* camera;
        float towards_light[3];
        gl_quad_t left, right;   // the one that faces the light shows left
    };
    // Turned: the quads stand in the plane x = -10; the camera's right is world -z.
    const view_case_t views[] = {
        {"looking_along_-z", straight, {0.0f, 0.0f, 1.0f},
         facing(-20.0f, -2.0f, -10.0f, 10.0f, 10.0f, -1.0f), facing(2.0f, 20.0f, -10.0f, 10.0f, 10.0f, 1.0f)},
        {"turned_to_look_along_-x", turned, {1.0f, 0.0f, 0.0f},
         {{{-10, -10, 20}, {-10, 10, 20}, {-10, 10, 2}, {-10, -10, 2}}, {1, 0, 0}},
         {{{-10, -10, -2}, {-10, 10, -2}, {-10, 10, -20}, {-10, -10, -20}}, {-1, 0, 0}}},
    };
    for (const view_case_t& v : views) {
        SCOPED_TRACE(v.name);
        const r_light_t sun = grey_sun(0.5f, 0.1f, v.towards_light);
        frame(black, [&] {
            tw_gfx_matrix_load(fb, gfx_matrix_view, v.camera);
            lit_state(sun, lit, colours);
            draw_quads({v.left, v.right});
        });
        read_back();
        // Sunlit: (0.1 x 0.8 + 0.5 x 0.8) x 2 = 0.96; shaded: 0.1 x 0.8 x 2 = 0.16 of full white.
        const rgb_t sunlit = at(12, 24);
        const rgb_t shaded = at(52, 24);
        expect_near(sunlit, {245, 245, 245}, 6, "the side facing the sun");
        expect_near(shaded, {41, 41, 41}, 6, "the side turned away");
        EXPECT_GT(sunlit.sum(), shaded.sum() + 3 * 150);
    }
}

// Fog of the record's mode over white quads at 10 and 40 units: black fog leaves the fraction
// the GL fog formula gives of each (exp: e^-dz, exp2: e^-(dz)^2, linear: (end - z)/(end - start)).
struct fog_case_t {
    const char* name;
    u32 mode;
    float start, end, density;
};
const fog_case_t fog_cases[] = {
    {"exponential", 1, 0.0f, 0.0f, 0.02f},
    {"squared_exponential", 2, 0.0f, 0.0f, 0.02f},
    {"linear", 3, 0.0f, 50.0f, 0.0f},
};

float fog_left(const fog_case_t& c, float z)
{
    if (c.mode == 1) return std::exp(-c.density * z);
    if (c.mode == 2) return std::exp(-(c.density * z) * (c.density * z));
    return (c.end - z) / (c.end - c.start);
}

TEST_F(gl_device_test, fog_darkens_with_distance_as_the_fog_record_says)
{
    open_frame(64, 48);
    c_item_t* unlit = program("/shaders/arb/unlit.fgl");
    for (const fog_case_t& c : fog_cases) {
        SCOPED_TRACE(c.name);
        u32 record[9] = {1, c.mode};
        std::memcpy(&record[2], &c.start, 4);
        std::memcpy(&record[3], &c.end, 4);
        std::memcpy(&record[4], &c.density, 4);
        const float black[3] = {0, 0, 0};
        frame(black, [&] {
            tw_gfx_fog(fb, record);
            tw_gfx_begin_statechange(fb);
            tw_gfx_texture_shader(fb, unlit);
            tw_gfx_end_statechange(fb);
            // Both quads fill their half of the frame: the near one left, the far one right.
            draw_quads({facing(-40.0f, 0.0f, -40.0f, 40.0f, 10.0f), facing(0.0f, 160.0f, -160.0f, 160.0f, 40.0f)});
            tw_gfx_fog(fb, nullptr);
        });
        read_back();
        const int near_value = at(8, 24).g;
        const int far_value = at(56, 24).g;
        EXPECT_NEAR(near_value, 255.0f * fog_left(c, 10.0f), 6.0f);
        EXPECT_NEAR(far_value, 255.0f * fog_left(c, 40.0f), 6.0f);
        EXPECT_LT(far_value, near_value);
    }
}

// A material's PNG texture (through its .tobj) colours the unlit surface; a texture that cannot
// be read shows white and is reported.
TEST_F(gl_device_test, a_texture_shows_its_png_image_and_a_missing_one_white)
{
    open_frame(64, 48);
    c_item_t* unlit = program("/shaders/arb/unlit.fgl");
    write_file("/textures/grass.png", png_of(40, 160, 30, 4));
    write_file("/textures/grass.tobj",
               "texture { image = \"/textures/grass.png\" "
               "descriptor = \"0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\" }");
    c_item_t* grass = tw_mm_precache("/textures/grass.tobj");
    c_item_t* missing = tw_mm_precache("/textures/missing.png");
    ASSERT_NE(grass, nullptr);
    ASSERT_NE(missing, nullptr);
    items.push_back(grass);
    items.push_back(missing);
    const float black[3] = {0, 0, 0};
    frame(black, [&] {
        for (auto [texture, x0] : {std::pair<c_item_t*, float>{grass, -20.0f}, {missing, 0.0f}}) {
            tw_gfx_begin_statechange(fb);
            tw_gfx_texture_shader(fb, unlit);
            tw_gfx_texture_object(fb, 0, texture);
            tw_gfx_end_statechange(fb);
            draw_quads({facing(x0, x0 + 20.0f, -20.0f, 20.0f, 10.0f)});
        }
    });
    read_back();
    expect_near(at(16, 24), {40, 160, 30}, channel_tolerance, "the grass texture");
    expect_near(at(48, 24), {255, 255, 255}, channel_tolerance, "the missing texture");
    EXPECT_EQ(log_count_containing(msg_error, "[gl] cannot read image /textures/missing.png"), 1);
}

// A texture object whose picture the device cannot read shows white, and the one message names
// the picture's file and why: ours where the device refuses it, libpng's where libpng does.
TEST_F(gl_device_test, an_unreadable_picture_shows_white_and_is_named_with_its_reason)
{
    struct picture_case_t {
        const char* name;
        std::string bytes;
        const char* reason;   // null: libpng's own words, which must say something
    };
    const std::string good = png_of(40, 160, 30, 4);
    // One grey row 4097 pixels long, a pixel more than a texture's side may have.
    std::vector<u8> row(4097, 128);
    png_image wide{};
    wide.version = PNG_IMAGE_VERSION;
    wide.width = 4097;
    wide.height = 1;
    wide.format = PNG_FORMAT_GRAY;
    png_alloc_size_t size = 0;
    ASSERT_TRUE(png_image_write_to_memory(&wide, nullptr, &size, 0, row.data(), 0, nullptr));
    std::string too_wide(size, '\0');
    ASSERT_TRUE(png_image_write_to_memory(&wide, too_wide.data(), &size, 0, row.data(), 0, nullptr));
    const picture_case_t cases[] = {
        {"empty", "", "an empty file"},
        {"too_wide", too_wide, "4097 x 1 pixels; a side may have 1 to 4096"},
        {"not_a_png", "GIF89a and no more", nullptr},
        {"cut_short", good.substr(0, good.size() / 2), nullptr},
    };
    open_frame(64, 48);
    c_item_t* unlit = program("/shaders/arb/unlit.fgl");
    for (const picture_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        host_messages_reset();
        const std::string path = std::string("/textures/") + c.name;
        write_file(path + ".png", c.bytes);
        write_file(path + ".tobj", "texture { image = \"" + path + ".png\" "
                                   "descriptor = \"0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\" }");
        c_item_t* texture = tw_mm_precache((path + ".tobj").c_str());
        ASSERT_NE(texture, nullptr);
        items.push_back(texture);
        const float black[3] = {0, 0, 0};
        textured_frame(black, unlit, texture, facing(-20.0f, 20.0f, -20.0f, 20.0f, 10.0f));
        read_back();
        expect_near(at(32, 24), {255, 255, 255}, channel_tolerance, "the unreadable picture");
        const std::string head = "[gl] " + path + ".png is no PNG image the device reads (";
        const std::vector<log_line_t> lines = log_lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, msg_error);
        if (c.reason) {
            EXPECT_EQ(lines[0].text, head + c.reason + ")");
        } else {
            EXPECT_EQ(lines[0].text.rfind(head, 0), 0u) << lines[0].text;
            EXPECT_GT(lines[0].text.size(), head.size() + 1) << "no reason: " << lines[0].text;
        }
    }
}

// A texture whose pixels a program writes (as the water noise does: a 48-byte header, then the
// texels) shows them, and shows them again as they change from one frame to the next.
TEST_F(gl_device_test, a_program_written_texture_follows_its_pixels_from_frame_to_frame)
{
    open_frame(64, 48);
    module_bind_host_for_tests();
    c_item_t* unlit = program("/shaders/arb/unlit.fgl");
    constexpr u16 side = 4;
    c_item_t* image = tw_mm_sys_get_new_anitem(nullptr, nullptr);
    ASSERT_NE(image, nullptr);
    items.push_back(image);
    auto* data = static_cast<u8*>(tw_ci_alloc_mem_fix(image, 48 + 4 * side * side));
    ASSERT_NE(data, nullptr);
    image->flags |= 0x12;
    const u32 format = 2;
    u8* first = data + 48;
    std::memcpy(data, &side, 2);
    std::memcpy(data + 2, &side, 2);
    std::memcpy(data + 16, &format, 4);
    std::memcpy(data + 32, &first, sizeof first);
    cache_item_unlock(image);
    u32 descriptor[25] = {};
    descriptor[6] = descriptor[7] = side;
    c_item_t* texture = r_texobj_create("/procedural/noise.tobj", descriptor);
    ASSERT_NE(texture, nullptr);
    items.push_back(texture);
    ASSERT_TRUE(r_texobj_set_image(texture, image));
    const float black[3] = {0, 0, 0};
    for (const rgb_t colour : {rgb_t{220, 40, 10}, rgb_t{10, 200, 90}}) {
        for (int i = 0; i < side * side; ++i) {
            first[4 * i] = static_cast<u8>(colour.r);
            first[4 * i + 1] = static_cast<u8>(colour.g);
            first[4 * i + 2] = static_cast<u8>(colour.b);
            first[4 * i + 3] = 255;
        }
        textured_frame(black, unlit, texture, facing(-20.0f, 20.0f, -20.0f, 20.0f, 10.0f));
        read_back();
        expect_near(at(32, 24), colour, channel_tolerance, "the written pixels");
    }
}

// A texture object without a name is known by its item: when the item goes, the device lets its
// texture go too, so a later item at the same address never shows the old picture.
TEST_F(gl_device_test, a_texture_object_without_a_name_is_forgotten_when_its_item_goes)
{
    open_frame(16, 16);
    module_bind_host_for_tests();
    c_item_t* unlit = program("/shaders/arb/unlit.fgl");
    u32 descriptor[25] = {};
    descriptor[6] = descriptor[7] = 4;
    const size_t before = gl_renderer().textures.by_item.size();
    c_item_t* texture = r_texobj_create(nullptr, descriptor);
    ASSERT_NE(texture, nullptr);
    const float black[3] = {0, 0, 0};
    textured_frame(black, unlit, texture, facing(-20.0f, 20.0f, -20.0f, 20.0f, 10.0f));
    ASSERT_EQ(gl_renderer().textures.by_item.size(), before + 1);
    EXPECT_EQ(gl_renderer().textures.by_item.count(texture), 1u);
    (void)tw_ci_dec_refs(texture);
    EXPECT_EQ(gl_renderer().textures.by_item.size(), before);
}

// Text laid out by the UI and drawn over a grey frame: the glyphs' atlas pixels differ from the
// grey only inside the text's box, and cover part of it (ink, not filled boxes).
TEST_F(gl_device_test, the_ui_text_puts_glyph_ink_inside_its_box_and_none_outside)
{
    open_frame(512, 384);
    const std::string font = gl_test_file(std::string(TW_BIN_DIR) + "/data/fonts/default.font");
    ASSERT_FALSE(font.empty());
    write_file("/fonts/default.font", font);
    ASSERT_TRUE(pml_load_font("/fonts/default.font"));
    f32 ref_w = 0;
    f32 ref_h = 0;
    ui_get_reference_mode(&ref_w, &ref_h);
    const ui_rect_t area{200, 800, 500, 300};
    pml_set_bounds(ref_w, ref_h, &area, 0);
    ASSERT_TRUE(pml_render("Tarnwold: the console's text"));
    pml_buffer_t text;
    ASSERT_TRUE(pml_buffer_get(&text, false));
    ui_draw_list_t list;
    ASSERT_TRUE(list.reserve(64));
    list.add_buffer(text, 0, 0, 1, 0);
    ASSERT_GT(list.count, 10u);
    const float grey[3] = {0.25f, 0.25f, 0.25f};
    frame(grey, [&] { host_gfx_draw_ui(fb, &list); });
    read_back();
    pml_reset_font();
    // The text's bounds in pixels (reference units to the frame, y up to rows from the top).
    const ui_rect_t& b = text.bounds;
    const int left = static_cast<int>(std::floor(b.left * w / ref_w)) - 1;
    const int right = static_cast<int>(std::ceil(b.right * w / ref_w)) + 1;
    const int top = static_cast<int>(std::floor((ref_h - b.top) * h / ref_h)) - 1;
    const int bottom = static_cast<int>(std::ceil((ref_h - b.bottom) * h / ref_h)) + 1;
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const rgb_t p = at(x, y);
            const bool ink = std::abs(p.r - 64) > channel_tolerance || std::abs(p.g - 64) > channel_tolerance;
            if (!ink) continue;
            if (x >= left && x <= right && y >= top && y <= bottom) ++inside;
            else ++outside;
        }
    }
    const int box = (right - left + 1) * (bottom - top + 1);
    EXPECT_GT(inside, box / 10) << "glyph ink in the text's box";
    EXPECT_LT(inside, box * 7 / 10) << "glyphs are ink, not filled boxes";
    EXPECT_EQ(outside, 0) << "ink outside the text's box";
}

// A UI image over the whole frame, mid-grey (0x80) on a light grey (153): a plain material lays
// its colour over by its alpha, a darkening one takes that share of light off what lies below,
// a modulating one multiplies it (the screens' fades and darkened backgrounds).
TEST_F(gl_device_test, a_ui_image_blends_as_its_material_says)
{
    open_frame(64, 48);
    struct row_t { const char* name; const char* flags; int grey; };
    const row_t rows[] = {
        {"plain", "0", 128},
        {"darken", "0x10", 76},     // 153 x (1 - 128 / 255)
        {"modulate", "0x200", 77},  // 153 x 128 / 255
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string material = std::string("/materials/ui/t_") + r.name + ".mat";
        write_file(material, std::string("material { shader = \"ui\" shader_flags = \"") + r.flags + "\" }\n");
        const ui_rect_t area{0, 1024, 768, 0};
        pml_set_bounds(1024, 768, &area, 0);
        ASSERT_TRUE(pml_render(("<img src=" + material + " xscale=stretch yscale=stretch color=ff808080>").c_str()));
        pml_buffer_t picture;
        ASSERT_TRUE(pml_buffer_get(&picture, false));
        ui_draw_list_t list;
        ASSERT_TRUE(list.reserve(4));
        list.add_buffer(picture, 0, 0, 1, 0);
        const float light[3] = {0.6f, 0.6f, 0.6f};
        frame(light, [&] { host_gfx_draw_ui(fb, &list); });
        read_back();
        expect_near(at(w / 2, h / 2), {r.grey, r.grey, r.grey}, channel_tolerance, r.name);
    }
}

// A UI image whose material has no texture but a diffuse colour shows that colour (the score
// window's bonus icons), tinted by the image's own colour; one with neither stays white.
TEST_F(gl_device_test, a_ui_image_without_a_texture_shows_its_materials_colour)
{
    open_frame(64, 48);
    struct row_t { const char* name; const char* diffuse; const char* color; std::array<int, 3> rgb; };
    const row_t rows[] = {
        {"red", " diffuse = [0.8, 0.2, 0.2, 1]", "ffffffff", {204, 51, 51}},
        {"red_halved", " diffuse = [0.8, 0.2, 0.2, 1]", "ff808080", {102, 26, 26}},
        {"none", "", "ffffffff", {255, 255, 255}},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string material = std::string("/materials/ui/c_") + r.name + ".mat";
        write_file(material, std::string("material { shader = \"ui\"") + r.diffuse + " }\n");
        const ui_rect_t area{0, 1024, 768, 0};
        pml_set_bounds(1024, 768, &area, 0);
        ASSERT_TRUE(pml_render(("<img src=" + material + " xscale=stretch yscale=stretch color=" + r.color + ">").c_str()));
        pml_buffer_t picture;
        ASSERT_TRUE(pml_buffer_get(&picture, false));
        ui_draw_list_t list;
        ASSERT_TRUE(list.reserve(4));
        list.add_buffer(picture, 0, 0, 1, 0);
        const float light[3] = {0.0f, 0.0f, 0.0f};
        frame(light, [&] { host_gfx_draw_ui(fb, &list); });
        read_back();
        expect_near(at(w / 2, h / 2), {r.rgb[0], r.rgb[1], r.rgb[2]}, channel_tolerance, r.name);
    }
}

// The reflection cube's faces are drawn through a frame buffer of their own: clearing and
// drawing them leaves the frame as it was, and the frame draws on after the cube's update. Its
// texture object, bound with reflection coordinates, shows the colour its faces were cleared to.
TEST_F(gl_device_test, a_cube_drawable_draws_its_faces_apart_from_the_frame_and_shows_them_as_a_texture)
{
    open_frame(64, 48);
    c_item_t* glass = program("/shaders/arb/glass.fgl");
    const u32 descriptor[25] = {0, 1, 2, 2, 2, 0, 16, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 2, 1, 1, 2};
    c_item_t* texture = r_texobj_create("/procedural/reflection.tobj", descriptor);
    ASSERT_NE(texture, nullptr);
    items.push_back(texture);
    gfx_drawable_t* cube = tw_gfx_drawable_create(device, 1, texture);
    ASSERT_NE(cube, nullptr);
    gfx_fbuffer_t* faces = tw_gfx_drawable_context(cube);
    const float sky[3] = {0.0f, 0.0f, 1.0f};
    frame(sky, [&] {
        tw_gfx_begin_update(faces, 3);
        for (int face = 0; face < 6; ++face) {
            tw_gfx_drawable_begin_update(cube, face + 2);
            tw_gfx_viewport(faces, 0, 0, 16, 16);
            tw_gfx_clear_color(faces, 1.0f, 1.0f, 0.0f, 1.0f);
            tw_gfx_clear(faces, 1, 1, 1, 0);
            tw_gfx_drawable_end_update(cube, face + 2);
        }
        tw_gfx_end_update(faces);
        tw_gfx_viewport(fb, 0, 0, w, h);
        tw_gfx_begin_statechange(fb);
        tw_gfx_texture_shader(fb, glass);
        tw_gfx_texture_object(fb, 0, texture);
        for (int coordinate = 0; coordinate < 3; ++coordinate) tw_gfx_texgen(fb, 0, coordinate, 4);
        tw_gfx_end_statechange(fb);
        draw_quads({facing(-20.0f, 0.0f, -20.0f, 20.0f, 10.0f)});
    });
    read_back();
    // Glass shows 0.3 of the reflection (yellow) and no highlight without light.
    expect_near(at(8, 24), {77, 77, 0}, channel_tolerance, "the cube's yellow through the glass");
    expect_near(at(56, 24), {0, 0, 255}, channel_tolerance, "the frame's own clear colour");
    tw_gfx_drawable_destroy(cube);
    EXPECT_EQ(log_count_containing(msg_error, "[gl]"), 0);
}

// A program that samples a unit on which the state block bound nothing of the program's target
// (glass reads a cube on unit 0, none bound) reads white, as it does from an empty 2-D unit: the
// glass shows 0.3 of white. An empty cube unit once crashed the rasteriser or read black.
TEST_F(gl_device_test, a_program_sampling_a_cube_on_a_unit_without_one_reads_white)
{
    open_frame(64, 48);
    c_item_t* glass = program("/shaders/arb/glass.fgl");
    const float sky[3] = {0.0f, 0.0f, 1.0f};
    frame(sky, [&] {
        tw_gfx_begin_statechange(fb);
        tw_gfx_texture_shader(fb, glass);
        tw_gfx_end_statechange(fb);
        draw_quads({facing(-20.0f, 0.0f, -20.0f, 20.0f, 10.0f)});
    });
    read_back();
    expect_near(at(8, 24), {77, 77, 77}, channel_tolerance, "a third of white through the glass");
    expect_near(at(56, 24), {0, 0, 255}, channel_tolerance, "the clear colour");
    EXPECT_EQ(log_count_containing(msg_error, "[gl]"), 0);
}

// The game's screenshot of a drawn frame: the PNG it writes decodes to exactly the pixels the
// device reads back (rows top first, no gamma), and the recording device's flat picture is not
// what it holds.
TEST_F(gl_device_test, a_screenshot_png_holds_the_frame_read_back)
{
    open_frame(64, 48);
    module_bind_host_for_tests();
    write_file("/screenshots/keep", "");
    c_item_t* unlit = program("/shaders/arb/unlit.fgl");
    write_file("/textures/red.png", png_of(200, 30, 20, 2));
    c_item_t* red = tw_mm_precache("/textures/red.png");
    ASSERT_NE(red, nullptr);
    items.push_back(red);
    const float sky[3] = {0.1f, 0.3f, 0.7f};
    textured_frame(sky, unlit, red, facing(-30.0f, 5.0f, -5.0f, 30.0f, 10.0f));
    tw_gfx_screen_capture([](const gfx_capture_t* capture) { (void)take_screenshot(capture); });
    tw_gfx_try_capture(fb);
    read_back();
    const std::string bytes = read_file("/screenshots/tarnwold_00000.png");
    ASSERT_FALSE(bytes.empty());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
    ASSERT_EQ(image.width, static_cast<png_uint_32>(w));
    ASSERT_EQ(image.height, static_cast<png_uint_32>(h));
    image.format = PNG_FORMAT_RGB;
    std::vector<u8> png_pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, png_pixels.data(), 0, nullptr));
    EXPECT_TRUE(png_pixels == frame_pixels) << "the PNG differs from the frame read back";
    expect_near(at(8, 24), {200, 30, 20}, channel_tolerance, "the red quad");
    expect_near(at(60, 24), {26, 77, 179}, channel_tolerance, "the clear colour");
}

}  // namespace
