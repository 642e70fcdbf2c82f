// Every printable ASCII glyph of every font the data folder ships, laid out by the UI and drawn
// by the GL device on a screen of each of its video modes, is the glyph FreeType renders from
// the same TrueType font at the size it is shown there: the layout's pixel height times the
// screen's pixels per reference unit, across and down. The comparison allows a glyph to sit one
// pixel off the place the layout's pen gives and a difference of anti-aliasing in its coverage;
// a stroke that is missing (the bar of an "F" drawn as a gamma) or doubled is far outside it.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/gl_renderer.h"
#include "tests/platform/host/gl_frame.h"
#include "tolv/pml.h"
#include "tolv/pml_clip.h"
#include "tolv/ui_draw.h"
#include "tolv/ui_frame.h"

namespace {

// The fonts the build writes into the data folder and what each is made from.
struct shipped_font_t { const char* file; const char* source; long pixel_height; };
const shipped_font_t shipped_fonts[] = {
    {"default.font", TW_FONT_SOURCE, 16},
};

// The GL device's video modes: the screens the UI is shown on.
struct screen_t { const char* name; int width; int height; };
const screen_t screens[] = {
    {"640x480", 640, 480},   {"800x600", 800, 600},     {"1024x768", 1024, 768},
    {"1280x720", 1280, 720}, {"1280x1024", 1280, 1024}, {"1920x1080", 1920, 1080},
};

void PrintTo(const screen_t& screen, std::ostream* out)
{
    *out << screen.name;
}

constexpr int coverage_tolerance = 48;   // of 255: anti-aliasing, not a stroke
constexpr int columns = 12;              // glyphs a row of the test's sheet
constexpr float cell_width = 80.0f;      // reference units
constexpr float cell_height = 90.0f;

// A glyph as FreeType renders it: coverage rows from the top, placed from the pen on the base
// line.
struct bitmap_t {
    int left = 0;   // columns right of the pen
    int top = 0;    // rows above the base line
    int width = 0;
    int height = 0;
    std::vector<u8> coverage;
};

class gl_glyph_test : public gl_frame_test_t, public ::testing::WithParamInterface<screen_t> {
protected:
    void TearDown() override
    {
        pml_reset_font();
        gl_frame_test_t::TearDown();
    }
};

// FreeType's rendering of every character 33-126 of the font at x_size x y_size (1/64 pixel).
std::vector<bitmap_t> freetype_glyphs(const char* source, long x_size, long y_size)
{
    std::vector<bitmap_t> out(128);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, source, 0, &face), 0) << source;
    if (!face) return out;
    EXPECT_EQ(FT_Set_Char_Size(face, x_size, y_size, 72, 72), 0);
    for (unsigned c = 33; c < 127; ++c) {
        EXPECT_EQ(FT_Load_Char(face, c, FT_LOAD_RENDER), 0);
        const FT_GlyphSlot g = face->glyph;
        bitmap_t& b = out[c];
        b.left = g->bitmap_left;
        b.top = g->bitmap_top;
        b.width = static_cast<int>(g->bitmap.width);
        b.height = static_cast<int>(g->bitmap.rows);
        b.coverage.resize(static_cast<size_t>(b.width) * b.height);
        for (int r = 0; r < b.height; ++r)
            for (int k = 0; k < b.width; ++k)
                b.coverage[static_cast<size_t>(r) * b.width + k] = g->bitmap.buffer[r * g->bitmap.pitch + k];
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return out;
}

class gl_glyph_screens : public host_fixture_t {};

// The GL device offers exactly the screens this test draws on.
TEST_F(gl_glyph_screens, are_the_gl_devices_video_modes)
{
    gfx_device_t* device = host_gfx_add_gl_device();
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(tw_gfx_mode_count(device), static_cast<i32>(std::size(screens)));
    for (i32 i = 0; i < tw_gfx_mode_count(device); ++i) {
        gfx_mode_t m{};
        ASSERT_TRUE(tw_gfx_mode_get(device, i, &m));
        EXPECT_EQ(m.width, screens[i].width) << i;
        EXPECT_EQ(m.height, screens[i].height) << i;
    }
}

// The data folder's fonts are the ones listed above.
TEST_F(gl_glyph_screens, every_shipped_font_is_listed_with_its_source)
{
    const std::filesystem::path folder = std::filesystem::path(TW_BIN_DIR) / "data" / "fonts";
    int fonts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        bool listed = false;
        for (const shipped_font_t& f : shipped_fonts) listed = listed || entry.path().filename() == f.file;
        EXPECT_TRUE(listed) << entry.path();
        ++fonts;
    }
    EXPECT_EQ(fonts, static_cast<int>(std::size(shipped_fonts)));
}

TEST_P(gl_glyph_test, every_printable_glyph_is_freetypes_at_the_size_shown)
{
    const screen_t screen = GetParam();
    open_frame(screen.width, screen.height);
    for (const shipped_font_t& shipped : shipped_fonts) {
        SCOPED_TRACE(shipped.file);
        const std::string bytes = gl_test_file(std::string(TW_BIN_DIR) + "/data/fonts/" + shipped.file);
        ASSERT_FALSE(bytes.empty());
        write_file("/fonts/test.font", bytes);
        ASSERT_TRUE(pml_load_font("/fonts/test.font"));
        f32 ref_w = 0;
        f32 ref_h = 0;
        ui_get_reference_mode(&ref_w, &ref_h);
        const double x_ratio = screen.width / static_cast<double>(ref_w);    // pixels a reference unit takes
        const double y_ratio = screen.height / static_cast<double>(ref_h);
        const std::vector<bitmap_t> theirs =
            freetype_glyphs(shipped.source, std::lround(shipped.pixel_height * 64 * x_ratio), std::lround(shipped.pixel_height * 64 * y_ratio));

        // One glyph a cell of a sheet over the screen, white on black.
        ui_draw_list_t list;
        ASSERT_TRUE(list.reserve(256));
        struct placed_t { unsigned c; double pen_x; double base_y; };   // pixels, y from the top
        std::vector<placed_t> placed;
        for (unsigned c = 33; c < 127; ++c) {
            const int cell = static_cast<int>(c - 33);
            const ui_rect_t area{20.0f + cell_width * static_cast<f32>(cell % columns), ref_w,
                                 ref_h - 20.0f - cell_height * static_cast<f32>(cell / columns), 0.0f};
            const char text[3] = {c == '<' || c == '\\' ? '\\' : static_cast<char>(c), c == '<' || c == '\\' ? static_cast<char>(c) : '\0', '\0'};
            pml_set_bounds(ref_w, ref_h, &area, 0);
            ASSERT_TRUE(pml_render(text));
            pml_buffer_t buffer;
            ASSERT_TRUE(pml_buffer_get(&buffer, false));
            ASSERT_EQ(buffer.glyph_count(), 1u) << c;
            for (u32 i = 0; i < buffer.count; ++i) buffer.quads[i].color = 0xffffffffu;
            list.add_buffer(buffer, 0, 0, c, 0);
            const pml_quad_t& q = *buffer.glyph(0);
            const double base = q.box.top - pml_font()->glyphs[c].top;
            placed.push_back({c, (q.box.left + q.pen) * x_ratio, (ref_h - base) * y_ratio});
        }
        const float black[3] = {0.0f, 0.0f, 0.0f};
        frame(black, [&] { host_gfx_draw_ui(fb, &list); });
        read_back();

        // Each glyph against FreeType's, at the pen's pixel or one off either way.
        std::string wrong;
        for (const placed_t& p : placed) {
            const bitmap_t& b = theirs[p.c];
            const int pen_x = static_cast<int>(std::lround(p.pen_x));
            const int base_y = static_cast<int>(std::lround(p.base_y));
            int best = 256;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    // The bitmap's rectangle and a margin of two pixels round it.
                    const int x0 = pen_x + dx + b.left;
                    const int y0 = base_y + dy - b.top;
                    int worst = 0;
                    for (int y = y0 - 2; y < y0 + b.height + 2; ++y) {
                        for (int x = x0 - 2; x < x0 + b.width + 2; ++x) {
                            const bool in = x >= x0 && x < x0 + b.width && y >= y0 && y < y0 + b.height;
                            const int want = in ? b.coverage[static_cast<size_t>(y - y0) * b.width + (x - x0)] : 0;
                            const int got = x >= 0 && x < w && y >= 0 && y < h ? at(x, y).r : 0;
                            worst = std::max(worst, std::abs(got - want));
                        }
                    }
                    best = std::min(best, worst);
                }
            }
            if (best > coverage_tolerance) wrong += static_cast<char>(p.c);
        }
        EXPECT_EQ(wrong, "") << "glyphs unlike FreeType's at " << screen.name;
        pml_reset_font();
    }
}

// A glyph that a portal's scissor cuts is drawn up to the cut and no further, and what is left
// of it is its ink where the uncut glyph has it: a cut keeps the glyph's pen and base line. The
// "W" of the shipped font at 800 x 600, cut through its middle from the left.
class gl_glyph_cut_t : public gl_frame_test_t {
protected:
    void TearDown() override
    {
        pml_reset_font();
        gl_frame_test_t::TearDown();
    }
};

TEST_F(gl_glyph_cut_t, a_glyph_cut_by_a_scissor_keeps_its_ink_on_the_kept_side_only)
{
    open_frame(800, 600);
    if (IsSkipped()) return;
    const std::string bytes = gl_test_file(std::string(TW_BIN_DIR) + "/data/fonts/default.font");
    ASSERT_FALSE(bytes.empty());
    write_file("/fonts/test.font", bytes);
    ASSERT_TRUE(pml_load_font("/fonts/test.font"));
    const ui_rect_t area{400.0f, 1024.0f, 400.0f, 0.0f};
    pml_set_bounds(ui_ref_width, ui_ref_height, &area, 0);
    ASSERT_TRUE(pml_render("W"));
    pml_buffer_t buffer;
    ASSERT_TRUE(pml_buffer_get(&buffer, false));
    for (u32 i = 0; i < buffer.count; ++i) buffer.quads[i].color = 0xffffffffu;
    const ui_rect_t ink = buffer.glyph(0)->box;
    const f32 cut = (ink.left + ink.right) * 0.5f;   // reference units
    // Per column of pixels, the coverage summed down the glyph's rows.
    const auto drawn = [&](bool scissored) {
        ui_draw_list_t list;
        EXPECT_TRUE(list.reserve(8));
        list.add_buffer(buffer, 0, 0, 1, 0);
        if (scissored) ui_draw_scissor(&list, 0, {cut, 1024.0f, 768.0f, 0.0f});
        const float black[3] = {0.0f, 0.0f, 0.0f};
        frame(black, [&] { host_gfx_draw_ui(fb, &list); });
        read_back();
        std::vector<int> columns(static_cast<size_t>(w));
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) columns[static_cast<size_t>(x)] += at(x, y).r;
        return columns;
    };
    const std::vector<int> whole = drawn(false);
    const std::vector<int> cut_off = drawn(true);
    const int edge = static_cast<int>(std::lround(cut * 800.0f / ui_ref_width));   // the cut's pixel column
    int left_of_cut = 0, kept = 0, kept_whole = 0;
    for (int x = 0; x < w; ++x) {
        if (x < edge - 1) left_of_cut += cut_off[static_cast<size_t>(x)];
        if (x > edge + 1) {
            kept += cut_off[static_cast<size_t>(x)];
            kept_whole += whole[static_cast<size_t>(x)];
            EXPECT_NEAR(cut_off[static_cast<size_t>(x)], whole[static_cast<size_t>(x)], 48) << "column " << x;
        }
    }
    EXPECT_EQ(left_of_cut, 0) << "ink drawn beyond the cut";
    EXPECT_GT(kept, 255 * 4) << "the cut glyph is not drawn";
    EXPECT_GT(kept_whole, 0);
}

INSTANTIATE_TEST_SUITE_P(screens, gl_glyph_test, ::testing::ValuesIn(screens),
                         [](const ::testing::TestParamInfo<screen_t>& info) { return std::string("at_") + info.param.name; });

}  // namespace
