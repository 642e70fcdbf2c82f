// Writes the UI's font file (docs/formats/font.md, version 3) from a TrueType font with FreeType:
//   font_convert <font.ttf> <pixel height> <out.font> [<width>x<height> ...]
// Characters 0-255 are taken as the Unicode code points of the same number (Latin-1). Each
// character is rendered with FreeType's 8-bit anti-aliasing at the pixel height (the layout's
// metrics, strike 0) and again for each screen named: the layout's reference screen of 1024 x 768
// shown on a screen of that size takes the pixel height times width / 1024 across and times
// height / 768 down, and a back end draws the glyphs of that strike there texel for pixel. The
// metrics of each strike are those of its rendered bitmaps, so the ink a back end draws is
// exactly where the layout places it.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned header_size = 12;
constexpr unsigned record_size = 16;
constexpr unsigned strike_size = 4 + 256 * record_size;   // two sizes and the records
constexpr unsigned max_strikes = 16;                     // as the reader accepts
constexpr long reference_width = 1024;                   // the layout's reference screen
constexpr long reference_height = 768;
constexpr unsigned atlas_limit = 4096;   // pixels either way, as the reader accepts
constexpr unsigned gap = 1;              // empty pixels between boxes, so filtering does not bleed

// One character as rendered: its metrics and its coverage, rows from the top.
struct glyph_t {
    bool present = false;
    long advance = 0;   // pixels
    long left = 0;      // ink's left edge from the pen
    long top = 0;       // ink's top edge above the base line
    unsigned width = 0;
    unsigned height = 0;
    std::vector<unsigned char> ink;   // width x height
    unsigned atlas_x = 0;             // the box's place in the atlas
    unsigned atlas_y = 0;
    long box_left() const { return left < 0 ? left : 0; }
    long box_right() const { return left + static_cast<long>(width) > advance ? left + static_cast<long>(width) : advance; }
    unsigned box_width() const { return static_cast<unsigned>(box_right() - box_left()); }
    bool inked() const { return width > 0 && height > 0; }
};

unsigned char clamp_byte(long v)
{
    return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
}

void put_u16(unsigned char* p, long v)
{
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

// Renders character c; false when the font lacks it. A bitmap that is not 8-bit grey (a
// bitmap-only font's strike) is refused, since the atlas holds coverage only.
bool render(FT_Face face, unsigned c, glyph_t* out)
{
    const FT_UInt index = FT_Get_Char_Index(face, c);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.rows > 0 && bitmap.width > 0 && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
    out->present = true;
    out->advance = (slot->advance.x + 32) >> 6;
    out->left = slot->bitmap_left;
    out->top = slot->bitmap_top;
    out->width = bitmap.width;
    out->height = bitmap.rows;
    out->ink.assign(static_cast<size_t>(out->width) * out->height, 0);
    const unsigned stride = static_cast<unsigned>(bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch);
    for (unsigned row = 0; row < out->height; ++row) {
        // A negative pitch stores the rows from the bottom up.
        const unsigned from = bitmap.pitch < 0 ? out->height - 1 - row : row;
        std::memcpy(&out->ink[static_cast<size_t>(row) * out->width], bitmap.buffer + static_cast<size_t>(from) * stride, out->width);
    }
    return true;
}

// One rendering of every character at one size (1/64 pixel either way).
struct strike_t {
    long x_size = 0;
    long y_size = 0;
    std::vector<glyph_t> glyphs = std::vector<glyph_t>(256);
};

// Places the boxes of the inked glyphs of every strike in rows of an atlas of the given width,
// strike by strike in character order; the atlas height is what the rows take. False when a
// box is wider than the atlas.
bool pack(std::vector<strike_t>& strikes, unsigned width, unsigned* height)
{
    unsigned x = 0;
    unsigned y = 0;
    unsigned row_height = 0;
    for (strike_t& strike : strikes) {
        for (glyph_t& g : strike.glyphs) {
            if (!g.present || !g.inked()) continue;
            if (g.box_width() > width) return false;
            if (x + g.box_width() > width) {
                x = 0;
                y += row_height + gap;
                row_height = 0;
            }
            g.atlas_x = x;
            g.atlas_y = y;
            x += g.box_width() + gap;
            if (g.height > row_height) row_height = g.height;
        }
    }
    *height = y + row_height;
    return true;
}

// Renders characters 32-126 and 160-255 at the strike's size; false when FreeType refuses the
// size.
bool render_strike(FT_Face face, strike_t* strike)
{
    if (FT_Set_Char_Size(face, strike->x_size, strike->y_size, 72, 72) != 0) return false;
    for (unsigned c = 32; c < 256; ++c) {
        if (c >= 127 && c < 160) continue;   // control characters draw nothing
        if (!render(face, c, &strike->glyphs[c])) strike->glyphs[c] = glyph_t{};
    }
    return true;
}

// "<width>x<height>": the size of a screen the reference screen is shown on; false otherwise.
bool parse_screen(const char* text, long* width, long* height)
{
    char* end = nullptr;
    *width = std::strtol(text, &end, 10);
    if (end == text || *end != 'x') return false;
    const char* rest = end + 1;
    *height = std::strtol(rest, &end, 10);
    return end != rest && *end == '\0' && *width >= 64 && *width <= 8192 && *height >= 48 && *height <= 8192;
}

// One glyph record (docs/formats/font.md) at r.
void put_record(unsigned char* r, const glyph_t& g)
{
    if (!g.present) return;
    r[0] = 1;
    put_u16(&r[2], g.advance);
    if (!g.inked()) return;   // a blank character moves the pen only
    put_u16(&r[4], g.left);   // two's complement, as the reader takes it back
    put_u16(&r[6], g.top);
    put_u16(&r[8], g.width);
    put_u16(&r[10], g.height);
    put_u16(&r[12], g.atlas_x);
    put_u16(&r[14], g.atlas_y);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: font_convert <font.ttf> <pixel height> <out.font> [<width>x<height> ...]\n");
        return 2;
    }
    const long pixels = std::strtol(argv[2], nullptr, 10);
    if (pixels < 4 || pixels > 200) {
        std::fprintf(stderr, "[font_convert] pixel height %s out of range (4 to 200)\n", argv[2]);
        return 2;
    }
    std::vector<strike_t> strikes(1);
    strikes[0].x_size = pixels * 64;
    strikes[0].y_size = pixels * 64;
    for (int i = 4; i < argc; ++i) {
        long w = 0;
        long h = 0;
        if (!parse_screen(argv[i], &w, &h)) {
            std::fprintf(stderr, "[font_convert] %s is no screen size (<width>x<height>)\n", argv[i]);
            return 2;
        }
        strike_t strike;
        strike.x_size = (pixels * 64 * w + reference_width / 2) / reference_width;
        strike.y_size = (pixels * 64 * h + reference_height / 2) / reference_height;
        bool known = false;
        for (const strike_t& s : strikes) known = known || (s.x_size == strike.x_size && s.y_size == strike.y_size);
        if (known) continue;
        if (strikes.size() == max_strikes || strike.x_size > 0xFFFF || strike.y_size > 0xFFFF) {
            std::fprintf(stderr, "[font_convert] too many or too large screens (%u sizes at most, below 1024 pixels)\n", max_strikes);
            return 2;
        }
        strikes.push_back(strike);
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "[font_convert] cannot start FreeType\n");
        return 1;
    }
    if (FT_New_Face(library, argv[1], 0, &face) != 0 || !render_strike(face, &strikes[0])) {
        std::fprintf(stderr, "[font_convert] cannot read %s\n", argv[1]);
        FT_Done_FreeType(library);
        return 1;
    }
    // The layout's line: the ascender and descender at the layout's size.
    const long above = (face->size->metrics.ascender + 63) >> 6;
    const long below = (-face->size->metrics.descender + 63) >> 6;
    for (size_t s = 1; s < strikes.size(); ++s) {
        if (!render_strike(face, &strikes[s])) {
            std::fprintf(stderr, "[font_convert] FreeType refuses %s at %.2f x %.2f pixels\n", argv[1], strikes[s].x_size / 64.0,
                         strikes[s].y_size / 64.0);
            FT_Done_Face(face);
            FT_Done_FreeType(library);
            return 1;
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    unsigned long area = 0;
    for (const strike_t& strike : strikes)
        for (const glyph_t& g : strike.glyphs)
            if (g.inked()) area += static_cast<unsigned long>(g.box_width() + gap) * (g.height + gap);
    // The narrowest power-of-two width whose packing is no taller than it is wide.
    unsigned width = 64;
    unsigned height = 0;
    while (width <= atlas_limit && (!pack(strikes, width, &height) || height > width)) width *= 2;
    if (width > atlas_limit || height > atlas_limit) {
        std::fprintf(stderr, "[font_convert] the glyphs of %s do not fit a %ux%u atlas (%lu pixels)\n", argv[1], atlas_limit,
                     atlas_limit, area);
        return 1;
    }
    const size_t atlas_start = header_size + strikes.size() * strike_size;
    std::vector<unsigned char> out(atlas_start + static_cast<size_t>(width) * height, 0);
    std::memcpy(out.data(), "TWFN", 4);
    out[4] = 3;
    out[5] = clamp_byte(above);
    out[6] = clamp_byte(below);
    out[7] = static_cast<unsigned char>(strikes.size());
    put_u16(&out[8], width);
    put_u16(&out[10], height);
    unsigned char* atlas = &out[atlas_start];
    for (size_t s = 0; s < strikes.size(); ++s) {
        unsigned char* at = &out[header_size + s * strike_size];
        put_u16(at, strikes[s].x_size);
        put_u16(at + 2, strikes[s].y_size);
        for (unsigned c = 0; c < 256; ++c) {
            const glyph_t& g = strikes[s].glyphs[c];
            put_record(at + 4 + c * record_size, g);
            if (!g.inked()) continue;
            // The ink sits in its box where the pen puts it: left - box_left columns in.
            const unsigned in = static_cast<unsigned>(g.left - g.box_left());
            for (unsigned row = 0; row < g.height; ++row)
                std::memcpy(&atlas[static_cast<size_t>(g.atlas_y + row) * width + g.atlas_x + in],
                            &g.ink[static_cast<size_t>(row) * g.width], g.width);
        }
    }
    FILE* file = std::fopen(argv[3], "wb");
    const bool written = file && std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if (!file || std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "[font_convert] cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
