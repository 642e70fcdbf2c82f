// PML layout: tags, escapes, alignment and the font file, read back as text and boxes.
#include <cstdio>
#include <cstring>
#include <string>

#include "default_font.h"
#include "testkit/testkit.h"
#include "tolv/lcl.h"
#include "tolv/pml.h"
#include "tolv/pml_clip.h"

namespace {

class pml_layout_t : public host_fixture_t {
protected:
    void TearDown() override
    {
        pml_reset_font();
        host_fixture_t::TearDown();
    }
    // Lays out text in an area 200 wide and 100 high at (0, 0) and keeps the result.
    void render(const char* text, const ui_rect_t& area = {0, 200, 100, 0})
    {
        pml_set_bounds(ui_ref_width, ui_ref_height, &area, 0);
        ASSERT_TRUE(pml_render(text));
        ASSERT_TRUE(pml_buffer_get(&buffer, false));
    }
    std::string text() const
    {
        char out[512];
        (void)buffer.text(out, sizeof out);
        return out;
    }
    pml_buffer_t buffer;
};

// With the built-in metrics every glyph is 8 wide and a line 16 high (12 above the base line).
TEST_F(pml_layout_t, tags_and_escapes_give_the_text)
{
    struct row_t { const char* name; const char* pml; const char* text; };
    const row_t rows[] = {
        {"plain", "deer", "deer"},
        {"break", "red<br>deer", "red\ndeer"},
        {"line_end", "red\ndeer", "red\ndeer"},
        {"escaped_bracket", "a\\<b", "a<b"},
        {"escaped_backslash", "a\\\\b", "a\\b"},
        {"style_switch_draws_nothing", "\\yhint", "hint"},
        {"verbatim_keeps_tags", "<VERBATIM><b>x</VERBATIM>", "<b>x"},
        {"colour_and_image_draw_no_glyph", "<color value=ff00ff00><img src=/a.mat>ok", "ok"},
        {"unknown_tags_draw_nothing", "<b>bold</b>", "bold"},
        {"unterminated_tag_ends_the_text", "ok<img src=", "ok"},
        {"carriage_return_is_nothing", "\r**** more ****", "**** more ****"},
        {"wraps_at_the_right_edge", "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxy\nz"},   // 25 fit in 200
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        render(r.pml);
        EXPECT_EQ(text(), r.text);
    }
}

TEST_F(pml_layout_t, glyphs_stand_on_lines_from_the_top_left)
{
    render("ab<br>c");
    ASSERT_EQ(buffer.glyph_count(), 3u);
    const pml_quad_t* b = buffer.glyph(1);
    EXPECT_FLOAT_EQ(b->box.left, 8.0f);
    EXPECT_FLOAT_EQ(b->box.top, 100.0f);
    EXPECT_FLOAT_EQ(b->box.bottom, 84.0f);
    const pml_quad_t* c = buffer.glyph(2);
    EXPECT_FLOAT_EQ(c->box.left, 0.0f);
    EXPECT_FLOAT_EQ(c->box.top, 84.0f);
    EXPECT_EQ(buffer.lines, 2u);
    EXPECT_FLOAT_EQ(buffer.bounds.right, 16.0f);
    EXPECT_FLOAT_EQ(buffer.bounds.bottom, 68.0f);
}

TEST_F(pml_layout_t, align_offset_and_ret_place_the_pen)
{
    render("<align hstyle=center vstyle=center>ab</align>");
    EXPECT_FLOAT_EQ(buffer.bounds.left, 92.0f);    // (200 - 16) / 2
    EXPECT_FLOAT_EQ(buffer.bounds.top, 58.0f);     // (100 - 16) / 2 from the top
    render("<align hstyle=right>ab</align>");
    EXPECT_FLOAT_EQ(buffer.bounds.right, 200.0f);
    render("<offset hshift=10 vshift=20>a");
    EXPECT_FLOAT_EQ(buffer.glyph(0)->box.left, 10.0f);
    EXPECT_FLOAT_EQ(buffer.glyph(0)->box.top, 80.0f);
    render("ab<ret>c");
    EXPECT_FLOAT_EQ(buffer.glyph(2)->box.left, 0.0f);
    EXPECT_FLOAT_EQ(buffer.glyph(2)->box.top, 100.0f);
    // A background image before <ret> does not space the lines of the text over it.
    render("<img src=/m.mat xscale=repeat yscale=repeat><ret>a<br>b");
    EXPECT_FLOAT_EQ(buffer.glyph(1)->box.top, 84.0f);
}

TEST_F(pml_layout_t, images_take_their_size_colour_and_part)
{
    render("<color value=80112233><img src=/m.mat width=20 height=10 left=0.5 top=0.5>"
           "<img src=/m.mat xscale=repeat yscale=stretch color=ff000000>");
    ASSERT_EQ(buffer.count, 2u);
    ASSERT_EQ(buffer.image_count, 1u);   // one path, listed once
    EXPECT_STREQ(buffer.images[0].src, "/m.mat");
    const pml_quad_t& first = buffer.quads[0];
    EXPECT_EQ(first.color, 0x80112233u);
    EXPECT_FLOAT_EQ(first.box.width(), 20.0f);
    EXPECT_FLOAT_EQ(first.box.height(), 10.0f);
    EXPECT_FLOAT_EQ(first.uv[2], 0.5f);   // the left half
    EXPECT_FLOAT_EQ(first.uv[3], 0.5f);   // the top half
    const pml_quad_t& second = buffer.quads[1];
    EXPECT_EQ(second.color, 0xff000000u);
    EXPECT_FLOAT_EQ(second.box.left, 20.0f);
    EXPECT_FLOAT_EQ(second.box.right, 200.0f);   // fills to the right edge
    EXPECT_FLOAT_EQ(second.box.bottom, 0.0f);    // and down to the bottom
    EXPECT_EQ(second.flags, pml_repeat_x);
}

// A label beside a picture taller than the font stands in the middle of the picture's height,
// whether the picture comes before or after it; the next line starts below the picture.
TEST_F(pml_layout_t, a_label_stands_in_the_middle_of_a_taller_image_on_its_line)
{
    for (const char* pml : {"<img src=/m.mat width=32 height=32>ab<br>c", "ab<img src=/m.mat width=32 height=32><br>c"}) {
        SCOPED_TRACE(pml);
        render(pml);
        ASSERT_EQ(buffer.glyph_count(), 3u);
        EXPECT_FLOAT_EQ(buffer.glyph(0)->box.top, 92.0f);     // (32 - 16) / 2 below the top
        EXPECT_FLOAT_EQ(buffer.glyph(1)->box.bottom, 76.0f);
        EXPECT_FLOAT_EQ(buffer.glyph(2)->box.top, 68.0f);     // the second line, under the picture
    }
    // Centred in a row of the picture's height, as a list row lays out its icon and label.
    render("<align vstyle=center><img src=/m.mat width=32 height=32>ab</align>", {0, 200, 32, 0});
    EXPECT_FLOAT_EQ(buffer.glyph(0)->box.top, 24.0f);
    EXPECT_FLOAT_EQ(buffer.glyph(0)->box.bottom, 8.0f);
}

// Lines break at their last space; a word wider than the area breaks at the edge. With the
// built-in metrics an area 80 wide takes 10 glyphs a line.
TEST_F(pml_layout_t, lines_wrap_at_spaces_and_a_long_word_at_the_edge)
{
    struct row_t { const char* name; const char* pml; const char* text; };
    const row_t rows[] = {
        {"word_moves_whole", "the red deer", "the red \ndeer"},
        {"space_at_the_edge_ends_the_line", "abcdefghij klm", "abcdefghij\nklm"},
        {"long_word_breaks_at_the_edge", "abcdefghijklm", "abcdefghij\nklm"},
        {"long_word_after_a_short_one", "ab cdefghijklmno", "ab \ncdefghijkl\nmno"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        render(r.pml, {0, 80, 100, 0});
        EXPECT_EQ(text(), r.text);
    }
    // The moved word stands at the left edge of the next line, centred lines stay centred.
    render("<align hstyle=center>the red deer</align>", {0, 80, 100, 0});
    ASSERT_EQ(buffer.glyph_count(), 12u);
    EXPECT_FLOAT_EQ(buffer.glyph(8)->box.left, 24.0f);   // "deer": (80 - 32) / 2
    EXPECT_FLOAT_EQ(buffer.glyph(8)->box.top, 84.0f);
    EXPECT_FLOAT_EQ(buffer.glyph(0)->box.left, 8.0f);    // "the red ": (80 - 64) / 2
}

TEST_F(pml_layout_t, a_block_too_big_for_its_alignment_starts_at_the_top_left)
{
    // Three lines of 16 in an area 40 high, centred: from the top, not above it.
    render("<align hstyle=center vstyle=center>a<br>b<br>c</align>", {0, 80, 40, 0});
    EXPECT_FLOAT_EQ(buffer.bounds.top, 40.0f);
    // An image wider than the area, right-aligned: from the left edge.
    render("<align hstyle=right><img src=/m.mat width=60 height=8></align>", {0, 40, 100, 0});
    EXPECT_FLOAT_EQ(buffer.quads[0].box.left, 0.0f);
}

TEST_F(pml_layout_t, the_clip_flag_hides_glyphs_outside_and_cuts_images)
{
    const ui_rect_t area = {0, 40, 100, 84};   // one line high, five glyphs wide
    pml_set_bounds(ui_ref_width, ui_ref_height, &area, pml_bounds_clip);
    ASSERT_TRUE(pml_render("abcde fgh<img src=/m.mat width=20 height=32>"));
    ASSERT_TRUE(pml_buffer_get(&buffer, false));
    EXPECT_EQ(text(), "abcde");   // the second line lies below the area
    const pml_quad_t* image = nullptr;
    for (u32 i = 0; i < buffer.count; ++i)
        if (buffer.quads[i].image >= 0) image = &buffer.quads[i];
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->hidden);   // wholly below
    // Without the flag the same text is laid out whole.
    render("abcde fgh", area);
    EXPECT_EQ(text(), "abcde\nfgh");
    // An image half outside is cut with its texture coordinates.
    pml_quad_t q{};
    q.box = {-10, 10, 20, 0};
    q.image = 0;
    q.uv[2] = 1.0f;
    q.uv[3] = 1.0f;
    EXPECT_TRUE(pml_clip_quad(&q, {0, 100, 100, 0}));
    EXPECT_FLOAT_EQ(q.box.left, 0.0f);
    EXPECT_FLOAT_EQ(q.uv[0], 0.5f);
}

// A clip cuts a glyph that passes its edge instead of dropping it: the help page's "The map"
// scrolled half a pixel past its portal's left edge must not read " he map". The cut glyph keeps
// its pen and base line, so the renderer draws its ink where it was and stops at the cut edges.
//
//   x:  0 .. 4 ....... 8 ...... 16 .. 20 .. 24       the clip: 4 .. 20 across, 96 .. 86 up
//       [  a  |  a   ][    b    ][  c |  c ]          each glyph 8 wide, 100 .. 84 up
TEST_F(pml_layout_t, a_clip_cuts_glyphs_across_its_edges_and_keeps_their_pen_and_base_line)
{
    render("abc");
    struct row_t { const char* name; ui_rect_t box; u8 cut; f32 pen; };
    const row_t rows[] = {
        {"a", {4, 8, 96, 86}, pml_cut_left | pml_cut_top | pml_cut_bottom, 0.0f},
        {"b", {8, 16, 96, 86}, pml_cut_top | pml_cut_bottom, 8.0f},
        {"c", {16, 20, 96, 86}, pml_cut_right | pml_cut_top | pml_cut_bottom, 16.0f},
    };
    ASSERT_EQ(buffer.glyph_count(), 3u);
    for (u32 i = 0; i < 3; ++i) {
        const row_t& r = rows[i];
        SCOPED_TRACE(r.name);
        pml_quad_t q = *buffer.glyph(i);
        ASSERT_TRUE(pml_clip_quad(&q, {4, 20, 96, 86}));
        EXPECT_FLOAT_EQ(q.box.left, r.box.left);
        EXPECT_FLOAT_EQ(q.box.right, r.box.right);
        EXPECT_FLOAT_EQ(q.box.top, r.box.top);
        EXPECT_FLOAT_EQ(q.box.bottom, r.box.bottom);
        EXPECT_EQ(q.flags & pml_cut_edges, r.cut);
        EXPECT_FLOAT_EQ(q.box.left + q.pen, r.pen);
        EXPECT_FLOAT_EQ(q.box.top - q.rise, 88.0f);   // the base line: 100 - 12
    }
    // Wholly outside is left out; by one unit or less a glyph passes whole, as a scroll snapped
    // to a pixel moves it.
    pml_quad_t q = *buffer.glyph(0);
    EXPECT_FALSE(pml_clip_quad(&q, {8, 200, 100, 0}));
    q = *buffer.glyph(0);
    EXPECT_TRUE(pml_clip_quad(&q, {1, 200, 100, 0}));
    EXPECT_FLOAT_EQ(q.box.left, 0.0f);
    EXPECT_EQ(q.flags & pml_cut_edges, 0);
    // A view's clip flag keeps the glyph its text pushes past the left edge.
    const ui_rect_t area = {0, 200, 100, 0};
    pml_set_bounds(ui_ref_width, ui_ref_height, &area, pml_bounds_clip);
    ASSERT_TRUE(pml_render("<offset hshift=-4>ab"));
    ASSERT_TRUE(pml_buffer_get(&buffer, false));
    EXPECT_EQ(text(), "ab");
    EXPECT_EQ(buffer.glyph(0)->flags & pml_cut_edges, pml_cut_left);
}

TEST_F(pml_layout_t, an_image_without_a_source_draws_nothing)
{
    render("<img src= width=20 height=20>a<img src=/m.mat width=8 height=8>");
    EXPECT_EQ(buffer.image_count, 1u);
    EXPECT_EQ(buffer.count, 2u);
    EXPECT_FLOAT_EQ(buffer.glyph(0)->box.left, 0.0f);
}

// "abc" on 100 .. 84 over "def" on 84 .. 68; a c begins at 16.
TEST_F(pml_layout_t, a_clip_cuts_the_glyphs_across_its_edge_and_hides_those_outside)
{
    render("abc<br>def");
    buffer.clip({0, 200, 100, 90});
    EXPECT_EQ(text(), "abc");   // "def" lies wholly below 90: hidden, neither read nor drawn
    for (u32 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(buffer.glyph(i)->box.top, 100.0f);
        EXPECT_FLOAT_EQ(buffer.glyph(i)->box.bottom, 90.0f);
        EXPECT_EQ(buffer.glyph(i)->flags & pml_cut_edges, pml_cut_bottom);
    }
    render("abc");
    buffer.clip({0, 20, 100, 0});
    EXPECT_EQ(text(), "abc");
    EXPECT_FLOAT_EQ(buffer.glyph(2)->box.right, 20.0f);
    EXPECT_EQ(buffer.glyph(2)->flags & pml_cut_edges, pml_cut_right);
    render("abc");
    buffer.clip({0, 16, 100, 0});
    EXPECT_EQ(text(), "ab");
}

const char* keys(const char* key)
{
    return std::strcmp(key, "g_start") == 0 ? "Start" : nullptr;
}

TEST_F(pml_layout_t, keys_are_translated_while_localised)
{
    lcl_api_request();
    (void)lcl_callback(&keys);
    ASSERT_TRUE(pml_init());
    (void)pml_localized(true);
    render("@@g_start@@!");
    EXPECT_EQ(text(), "Start!");
    pml_shutdown();
    lcl_api_release();
}

TEST_F(pml_layout_t, the_font_file_gives_real_glyph_boxes)
{
    const std::string bytes = default_font_bytes();
    ASSERT_FALSE(bytes.empty());
    write_file("/fonts/default.font", bytes);
    ASSERT_TRUE(pml_load_font("/fonts/default.font"));
    const pml_font_t* font = pml_font();
    // DejaVu Sans at 16 pixels: 15 above the base line, 4 below.
    EXPECT_EQ(font->above, 15);
    EXPECT_EQ(font->below, 4);
    EXPECT_LT(font->glyphs[u8{'i'}].advance, font->glyphs[u8{'W'}].advance);
    EXPECT_TRUE(font->glyphs[u8{' '}].present);
    EXPECT_FALSE(font->glyphs[0x80].present);
    render("Wi");
    ASSERT_EQ(buffer.glyph_count(), 2u);
    EXPECT_FLOAT_EQ(buffer.glyph(1)->box.left, static_cast<f32>(font->glyphs[u8{'W'}].advance));
    EXPECT_FLOAT_EQ(buffer.glyph(0)->box.bottom, 100.0f - 15.0f);   // W stands on the base line
}

// With the font file, glyph boxes on one line have different middles ('W' high, ',' low), so a
// point beside the text finds its glyph by line, then by x.
TEST_F(pml_layout_t, a_point_beside_text_in_the_font_file_finds_the_nearest_glyph_of_its_line)
{
    write_file("/fonts/default.font", default_font_bytes());
    ASSERT_TRUE(pml_load_font("/fonts/default.font"));
    render("Wo,<br>Wo,");
    ASSERT_EQ(buffer.glyph_count(), 6u);
    struct row_t { const char* name; f32 x, y; i32 glyph; };
    const row_t rows[] = {
        {"right_of_the_first_line_level_with_the_caps", 150.0f, 95.0f, 2},
        {"right_of_the_first_line_below_it", 150.0f, 83.0f, 2},
        {"left_of_the_second_line", -5.0f, 70.0f, 3},
        {"right_of_the_second_line", 150.0f, 70.0f, 5},
        {"on_the_o", buffer.glyph(1)->box.left + 1.0f, buffer.glyph(1)->box.bottom + 1.0f, 1},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(buffer.glyph_at(r.x, r.y), r.glyph);
    }
}

// The font file read and a text laid out in it, with the n-th host allocation failing for
// every n: each run ends with a message and gives back every block. The renderer keeps its
// output block for the next text, so a first layout before each run grows it.
TEST_F(pml_layout_t, every_failed_allocation_of_a_font_ends_with_a_message_and_leaks_nothing)
{
    write_file("/fonts/default.font", default_font_bytes());
    const char* const text = "<b>Wide</b> and thin";
    const auto lay_out = [text](pml_buffer_t* out) {
        const ui_rect_t area = {0, 200, 100, 0};
        pml_set_bounds(ui_ref_width, ui_ref_height, &area, 0);
        return pml_render(text) && pml_buffer_get(out, false);
    };
    const i64 count = fail_each_allocation(
        [&] {
            pml_reset_font();
            ASSERT_TRUE(pml_render(text));
        },
        [&] {
            pml_buffer_t out;
            const bool ok = pml_load_font("/fonts/default.font") && lay_out(&out) && out.count > 0;
            pml_reset_font();   // the font is kept until then
            return ok;
        });
    std::printf("font and layout: %lld host allocations, each failed once\n", static_cast<long long>(count));
}

TEST_F(pml_layout_t, a_damaged_font_is_refused_and_the_built_in_metrics_stay)
{
    write_file("/fonts/short.font", "TWFN\x01");
    EXPECT_FALSE(pml_load_font("/fonts/short.font"));
    EXPECT_EQ(log_count(msg_error, "[pml] /fonts/short.font is no font (5 bytes)"), 1);
    EXPECT_FALSE(pml_load_font("/fonts/none.font"));
    EXPECT_EQ(log_count(msg_error, "[pml] cannot open font /fonts/none.font"), 1);
    EXPECT_EQ(pml_font()->glyphs[u8{'W'}].advance, 8);
}

}  // namespace
