// The layout's font: the converted DejaVu Sans file read back as boxes and as pixels (drawn from
// the atlas and compared with FreeType's own rendering), and damaged files refused.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "default_font.h"
#include "testkit/testkit.h"
#include "tolv/pml.h"

namespace {

class pml_font_file : public host_fixture_t {
protected:
    void TearDown() override
    {
        pml_reset_font();
        host_fixture_t::TearDown();
    }
    // Reads the build's converted font into the layout.
    void load_default()
    {
        const std::string bytes = default_font_bytes();
        ASSERT_FALSE(bytes.empty());
        write_file("/fonts/default.font", bytes);
        ASSERT_TRUE(pml_load_font("/fonts/default.font"));
    }
    // Lays out text from the top-left corner of an area 200 wide and 100 high.
    void render(const char* text)
    {
        const ui_rect_t area{0, 200, 100, 0};
        pml_set_bounds(ui_ref_width, ui_ref_height, &area, 0);
        ASSERT_TRUE(pml_render(text));
        ASSERT_TRUE(pml_buffer_get(&buffer, false));
    }
    pml_buffer_t buffer;
};

// DejaVu Sans at 16 pixels as FreeType renders it: a 15, b 4, so the base line of the first
// line lies at 85. Pens: W 0 (advance 16), j 16 (4), g 20 (10), _ 30 (8).
//
//   97 +----W----+  +j-+                 W: ink 0..16, 85..97
//   94           |  |  | +---g---+       j: ink 15..19 (one column left of its pen), 82..97
//   85 +---------+ -|--|-|-------|-----  g: ink 20..29, 82..94; box to its advance, 30
//   82              +--+ +-------+-_-+   _: ink 29..39 (left of its pen), 81..82
struct box_case_t { const char* name; u32 glyph; ui_rect_t box; };
const box_case_t box_cases[] = {
    {"stands_on_the_base_line", 0, {0, 16, 97, 85}},
    {"keeps_a_negative_bearing_and_descends", 1, {15, 20, 97, 82}},
    {"reaches_its_advance_and_descends", 2, {20, 30, 94, 82}},
    {"lies_below_the_base_line_left_of_its_pen", 3, {29, 39, 82, 81}},
};

TEST_F(pml_font_file, glyph_boxes_are_the_ink_and_advance_of_each_character)
{
    load_default();
    render("Wjg_");
    ASSERT_EQ(buffer.glyph_count(), 4u);
    for (const box_case_t& c : box_cases) {
        SCOPED_TRACE(c.name);
        const ui_rect_t& b = buffer.glyph(c.glyph)->box;
        EXPECT_FLOAT_EQ(b.left, c.box.left);
        EXPECT_FLOAT_EQ(b.right, c.box.right);
        EXPECT_FLOAT_EQ(b.top, c.box.top);
        EXPECT_FLOAT_EQ(b.bottom, c.box.bottom);
    }
}

// 'T' (advance 10) hangs one column left of its pen, which stands on the area's left edge; j
// (pen 10, advance 4) and g (pen 14, advance 10) follow. A clip leaves ink that passes its edge
// by a column whole, and hides the g that begins at its right edge.
TEST_F(pml_font_file, ink_past_the_area_edge_does_not_hide_a_glyph)
{
    load_default();
    render("Tjg");
    ASSERT_EQ(buffer.glyph_count(), 3u);
    EXPECT_FLOAT_EQ(buffer.glyph(0)->box.left, -1.0f);
    buffer.clip({0, 14, 100, 0});
    char text[8];
    (void)buffer.text(text, sizeof text);
    EXPECT_STREQ(text, "Tj");
    EXPECT_FLOAT_EQ(buffer.glyph(0)->box.left, -1.0f);
    EXPECT_EQ(buffer.glyph(0)->flags & pml_cut_edges, 0);
}

// A grey image of the area, row 0 at its top (y 100), with a margin of 8 columns on its left
// for ink left of the first pen.
struct image_t {
    static constexpr int width = 208;
    static constexpr int height = 100;
    std::vector<u8> pixels = std::vector<u8>(width * height, 0);
    void put(int x, int row, u8 value)
    {
        x += 8;
        ASSERT_TRUE(x >= 0 && x < width && row >= 0 && row < height) << x << ", " << row;
        u8& p = pixels[static_cast<size_t>(row) * width + x];
        if (value > p) p = value;
    }
};

// Draws every glyph quad of the buffer as a back end does: its box, texture coordinates from
// its uv in the font's atlas.
void draw_from_atlas(const pml_buffer_t& buffer, const pml_font_t& font, image_t* out)
{
    for (u32 i = 0; i < buffer.glyph_count(); ++i) {
        const pml_quad_t& q = *buffer.glyph(i);
        const int columns = static_cast<int>(q.box.right - q.box.left);
        const int rows = static_cast<int>(q.box.top - q.box.bottom);
        if (rows == 0) continue;
        const int ax = static_cast<int>(std::lround(q.uv[0] * font.atlas_width));
        const int ay = static_cast<int>(std::lround(q.uv[1] * font.atlas_height));
        ASSERT_EQ(std::lround(q.uv[2] * font.atlas_width), ax + columns);
        ASSERT_EQ(std::lround(q.uv[3] * font.atlas_height), ay + rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                out->put(static_cast<int>(q.box.left) + c, static_cast<int>(100.0f - q.box.top) + r,
                         font.atlas[static_cast<size_t>(ay + r) * font.atlas_width + ax + c]);
    }
}

// The same text straight from FreeType: each bitmap at the pen, the pen moving by the advance.
void draw_with_freetype(const char* text, image_t* out)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, TW_FONT_SOURCE, 0, &face), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 16), 0);
    const int base_row = 100 - 85;
    long pen = 0;
    for (const char* p = text; *p; ++p) {
        ASSERT_EQ(FT_Load_Char(face, static_cast<unsigned char>(*p), FT_LOAD_RENDER), 0);
        const FT_GlyphSlot g = face->glyph;
        for (unsigned r = 0; r < g->bitmap.rows; ++r)
            for (unsigned c = 0; c < g->bitmap.width; ++c)
                out->put(static_cast<int>(pen + g->bitmap_left + static_cast<long>(c)), base_row - g->bitmap_top + static_cast<int>(r),
                         g->bitmap.buffer[r * static_cast<unsigned>(g->bitmap.pitch) + c]);
        pen += (g->advance.x + 32) >> 6;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

TEST_F(pml_font_file, text_drawn_from_the_atlas_matches_freetype_pixel_for_pixel)
{
    load_default();
    const pml_font_t* font = pml_font();
    ASSERT_NE(font->atlas, nullptr);
    const char* const text = "Tj_gW, ay\xE6!";
    render(text);
    image_t ours;
    image_t theirs;
    draw_from_atlas(buffer, *font, &ours);
    draw_with_freetype(text, &theirs);
    int inked = 0;
    int differ = 0;
    for (size_t i = 0; i < ours.pixels.size(); ++i) {
        if (theirs.pixels[i] > 0) ++inked;
        if (ours.pixels[i] != theirs.pixels[i]) ++differ;
    }
    EXPECT_GT(inked, 300);
    EXPECT_EQ(differ, 0);
}

// A hand-made version 2 file: atlas 5 x 2; 'A' inked (advance 3, ink one column left of the pen,
// 2 x 2, top 2 above the base line: box -1..3, 4 columns at (1, 0)); ' ' blank, advance 2.
std::string small_font()
{
    std::string f(4108 + 5 * 2, '\0');
    std::memcpy(&f[0], "TWFN", 4);
    f[4] = 2;
    f[5] = 3;   // a
    f[6] = 1;   // b
    f[8] = 5;
    f[10] = 2;
    const auto record = [&f](unsigned c) { return &f[12 + c * 16]; };
    char* a = record('A');
    const u8 a_bytes[16] = {1, 0, 3, 0, 0xFF, 0xFF, 2, 0, 2, 0, 2, 0, 1, 0, 0, 0};
    std::memcpy(a, a_bytes, 16);
    char* space = record(' ');
    space[0] = 1;
    space[2] = 2;
    const u8 atlas[10] = {0, 10, 20, 0, 0, 0, 30, 40, 0, 0};   // the ink: the box's first two columns
    std::memcpy(&f[4108], atlas, sizeof atlas);
    return f;
}

TEST_F(pml_font_file, a_small_file_gives_its_metrics_and_pixels)
{
    const std::string f = small_font();
    ASSERT_TRUE(pml_load_font_bytes(reinterpret_cast<const u8*>(f.data()), static_cast<u32>(f.size()), "/fonts/small.font"));
    const pml_font_t* font = pml_font();
    ASSERT_EQ(font->atlas_width, 5);
    ASSERT_EQ(font->atlas_height, 2);
    EXPECT_EQ(font->atlas[7], 40);
    render("A A");
    ASSERT_EQ(buffer.glyph_count(), 3u);
    // a 3: the base line at 97. The first 'A' reaches one column left of the area.
    const ui_rect_t& first = buffer.glyph(0)->box;
    EXPECT_FLOAT_EQ(first.left, -1.0f);
    EXPECT_FLOAT_EQ(first.right, 3.0f);
    EXPECT_FLOAT_EQ(first.top, 99.0f);
    EXPECT_FLOAT_EQ(first.bottom, 97.0f);
    const pml_quad_t& space = *buffer.glyph(1);
    EXPECT_FLOAT_EQ(space.box.left, 3.0f);
    EXPECT_FLOAT_EQ(space.box.right, 5.0f);
    EXPECT_FLOAT_EQ(space.box.top, 97.0f);
    EXPECT_FLOAT_EQ(space.box.bottom, 97.0f);
    const pml_quad_t& second = *buffer.glyph(2);
    EXPECT_FLOAT_EQ(second.box.left, 4.0f);
    EXPECT_FLOAT_EQ(second.uv[0], 0.2f);   // column 1 of 5
    EXPECT_FLOAT_EQ(second.uv[1], 0.0f);
    EXPECT_FLOAT_EQ(second.uv[2], 1.0f);
    EXPECT_FLOAT_EQ(second.uv[3], 1.0f);
}

TEST_F(pml_font_file, a_version_1_file_still_reads_as_metrics_without_pixels)
{
    std::string f(1032, '\0');
    std::memcpy(&f[0], "TWFN", 4);
    f[4] = 1;
    f[5] = 12;
    f[6] = 3;
    const char w[4] = {9, 8, 14, 1};   // advance 9, 8 wide, 14 up from 3 below the base line
    std::memcpy(&f[8 + 'W' * 4], w, 4);
    ASSERT_TRUE(pml_load_font_bytes(reinterpret_cast<const u8*>(f.data()), static_cast<u32>(f.size()), "/fonts/old.font"));
    EXPECT_EQ(pml_font()->atlas, nullptr);
    render("WW");
    ASSERT_EQ(buffer.glyph_count(), 2u);
    const ui_rect_t& b = buffer.glyph(1)->box;
    EXPECT_FLOAT_EQ(b.left, 9.0f);
    EXPECT_FLOAT_EQ(b.right, 18.0f);
    EXPECT_FLOAT_EQ(b.top, 99.0f);      // base line 88, 14 - 3 above it
    EXPECT_FLOAT_EQ(b.bottom, 85.0f);   // b below it
    EXPECT_FLOAT_EQ(buffer.glyph(1)->uv[2], 0.0f);
}

// Damage done to the small font, and the message that refuses it.
struct damage_case_t {
    const char* name;
    size_t offset;   // byte changed; past the end: the file is cut to that many bytes
    u8 value;
    const char* message;
};
const damage_case_t damage_cases[] = {
    {"atlas_cut_short", 4117, 0, "[pml] /fonts/bad.font is no font (4117 bytes)"},
    {"header_cut_short", 4000, 0, "[pml] /fonts/bad.font is no font (4000 bytes)"},
    {"unknown_version", 4, 4, "[pml] /fonts/bad.font is no font (4118 bytes)"},
    {"atlas_wider_than_the_file", 8, 6, "[pml] /fonts/bad.font is no font (4118 bytes)"},
    {"reserved_byte_set", 7, 1, "[pml] /fonts/bad.font is no font (4118 bytes)"},
    {"present_byte_out_of_range", 12 + 'A' * 16, 2, "[pml] /fonts/bad.font: glyph 65 is damaged"},
    {"absent_record_with_metrics", 12 + 'B' * 16 + 2, 7, "[pml] /fonts/bad.font: glyph 66 is damaged"},
    {"box_past_the_atlas_right", 12 + 'A' * 16 + 12, 2, "[pml] /fonts/bad.font: glyph 65 lies outside the 5x2 atlas"},
    {"box_past_the_atlas_bottom", 12 + 'A' * 16 + 14, 1, "[pml] /fonts/bad.font: glyph 65 lies outside the 5x2 atlas"},
    {"ink_taller_than_the_atlas", 12 + 'A' * 16 + 10, 3, "[pml] /fonts/bad.font: glyph 65 lies outside the 5x2 atlas"},
    {"advance_far_too_wide", 12 + 'A' * 16 + 3, 0x7F, "[pml] /fonts/bad.font: glyph 65 lies outside the 5x2 atlas"},
};

TEST_F(pml_font_file, a_damaged_file_is_refused_with_its_fault_and_the_font_in_use_stays)
{
    for (const damage_case_t& c : damage_cases) {
        SCOPED_TRACE(c.name);
        std::string f = small_font();
        if (c.offset >= 4000) f.resize(c.offset);
        else f[c.offset] = static_cast<char>(c.value);
        const int before = log_count(msg_error, c.message);   // rows share messages
        EXPECT_FALSE(pml_load_font_bytes(reinterpret_cast<const u8*>(f.data()), static_cast<u32>(f.size()), "/fonts/bad.font"));
        EXPECT_EQ(log_count(msg_error, c.message), before + 1);
        EXPECT_EQ(pml_font()->glyphs[u8{'A'}].advance, 8);   // the built-in metrics
        EXPECT_EQ(pml_font()->atlas, nullptr);
    }
    // Over a loaded font, a damaged one leaves the loaded one in place.
    const std::string good = small_font();
    ASSERT_TRUE(pml_load_font_bytes(reinterpret_cast<const u8*>(good.data()), static_cast<u32>(good.size()), "/fonts/small.font"));
    std::string bad = good;
    bad.resize(4110);
    EXPECT_FALSE(pml_load_font_bytes(reinterpret_cast<const u8*>(bad.data()), static_cast<u32>(bad.size()), "/fonts/bad.font"));
    EXPECT_EQ(pml_font()->glyphs[u8{'A'}].advance, 3);
    EXPECT_EQ(pml_font()->atlas[6], 30);
}

// The small font as version 3 with a second strike, 5 x 4 pixels to the em (the reference
// screen shown 5/3 as wide and 4/3 as high): there 'A' is 3 x 3 from one column left of the pen,
// 3 above the base line, its box 4 columns at (5, 0) of an atlas 9 x 3.
std::string small_font_v3()
{
    const std::string v2 = small_font();
    std::string f(12 + 2 * 4100 + 9 * 3, '\0');
    std::memcpy(&f[0], v2.data(), 12);
    f[4] = 3;
    f[7] = 2;
    f[8] = 9;
    f[10] = 3;
    const u8 sizes0[4] = {0xC0, 0, 0xC0, 0};         // 3 x 3 pixels
    const u8 sizes1[4] = {0x40, 0x01, 0x00, 0x01};   // 5 x 4 pixels
    std::memcpy(&f[12], sizes0, 4);
    std::memcpy(&f[16], &v2[12], 4096);
    std::memcpy(&f[12 + 4100], sizes1, 4);
    std::memcpy(&f[12 + 4100 + 4], &v2[12], 4096);
    const u8 big_a[16] = {1, 0, 3, 0, 0xFF, 0xFF, 3, 0, 3, 0, 3, 0, 5, 0, 0, 0};
    std::memcpy(&f[12 + 4100 + 4 + 'A' * 16], big_a, 16);
    f[12 + 2 * 4100 + 9 * 2 + 7] = 77;   // the big 'A''s last ink pixel
    return f;
}

TEST_F(pml_font_file, a_version_3_file_gives_the_layout_its_first_strike_and_keeps_the_others)
{
    const std::string f = small_font_v3();
    ASSERT_TRUE(pml_load_font_bytes(reinterpret_cast<const u8*>(f.data()), static_cast<u32>(f.size()), "/fonts/small.font"));
    const pml_font_t* font = pml_font();
    ASSERT_EQ(font->strike_count, 2u);
    EXPECT_EQ(font->strikes[0].x_size, 192);
    EXPECT_EQ(font->strikes[1].x_size, 320);
    EXPECT_EQ(font->strikes[1].y_size, 256);
    EXPECT_EQ(font->glyphs[u8{'A'}].advance, 3);   // the layout's metrics: the first strike's
    EXPECT_EQ(font->strikes[1].glyphs[u8{'A'}].top, 3);
    EXPECT_EQ(font->strikes[1].glyphs[u8{'A'}].atlas_x, 5);
    EXPECT_EQ(font->atlas[9 * 2 + 7], 77);
    render("A");
    EXPECT_FLOAT_EQ(buffer.glyph(0)->box.right, 3.0f);
}

TEST_F(pml_font_file, a_damaged_version_3_file_is_refused_with_its_fault)
{
    struct row_t { const char* name; size_t offset; u8 value; const char* message; };
    const row_t rows[] = {
        {"no_strike", 7, 0, "[pml] /fonts/bad.font is no font (8239 bytes)"},
        {"more_strikes_than_the_file_holds", 7, 3, "[pml] /fonts/bad.font is no font (8239 bytes)"},
        {"more_strikes_than_a_font_may_have", 7, 17, "[pml] /fonts/bad.font is no font (8239 bytes)"},
        {"a_strike_without_a_size", 12 + 4100 + 3, 0, "[pml] /fonts/bad.font: strike 1 has no size"},
        {"a_strike_box_past_the_atlas", 12 + 4100 + 4 + 'A' * 16 + 12, 6, "[pml] /fonts/bad.font: glyph 65 lies outside the 9x3 atlas"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        std::string f = small_font_v3();
        f[r.offset] = static_cast<char>(r.value);
        const int before = log_count(msg_error, r.message);
        EXPECT_FALSE(pml_load_font_bytes(reinterpret_cast<const u8*>(f.data()), static_cast<u32>(f.size()), "/fonts/bad.font"));
        EXPECT_EQ(log_count(msg_error, r.message), before + 1);
        EXPECT_EQ(pml_font()->strike_count, 0u);
    }
}

}  // namespace
