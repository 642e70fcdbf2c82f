// Writes the UI's font file (docs/formats/font.md, version 2) from a TrueType font with FreeType:
//   font_convert <font.ttf> <pixel height> <out.font>
// Characters 0-255 are taken as the Unicode code points of the same number (Latin-1). Each
// character is rendered once with FreeType's 8-bit anti-aliasing; its metrics are those of the
// rendered bitmap, so the ink a back end draws is exactly where the layout places it.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned header_size = 12;
constexpr unsigned record_size = 16;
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

// Places the boxes of the inked glyphs in rows of an atlas of the given width, in character
// order; the atlas height is what the rows take. False when a box is wider than the atlas.
bool pack(glyph_t* glyphs, unsigned width, unsigned* height)
{
    unsigned x = 0;
    unsigned y = 0;
    unsigned row_height = 0;
    for (unsigned c = 0; c < 256; ++c) {
        glyph_t& g = glyphs[c];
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
    *height = y + row_height;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: font_convert <font.ttf> <pixel height> <out.font>\n");
        return 2;
    }
    const long pixels = std::strtol(argv[2], nullptr, 10);
    if (pixels < 4 || pixels > 200) {
        std::fprintf(stderr, "[font_convert] pixel height %s out of range (4 to 200)\n", argv[2]);
        return 2;
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "[font_convert] cannot start FreeType\n");
        return 1;
    }
    if (FT_New_Face(library, argv[1], 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) {
        std::fprintf(stderr, "[font_convert] cannot read %s\n", argv[1]);
        FT_Done_FreeType(library);
        return 1;
    }
    const long above = (face->size->metrics.ascender + 63) >> 6;
    const long below = (-face->size->metrics.descender + 63) >> 6;
    std::vector<glyph_t> glyphs(256);
    unsigned long area = 0;
    for (unsigned c = 32; c < 256; ++c) {
        if (c >= 127 && c < 160) continue;   // control characters draw nothing
        if (!render(face, c, &glyphs[c])) glyphs[c] = glyph_t{};
        if (glyphs[c].inked()) area += static_cast<unsigned long>(glyphs[c].box_width() + gap) * (glyphs[c].height + gap);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    // The narrowest power-of-two width whose packing is no taller than it is wide.
    unsigned width = 64;
    unsigned height = 0;
    while (width <= atlas_limit && (!pack(glyphs.data(), width, &height) || height > width)) width *= 2;
    if (width > atlas_limit || height > atlas_limit) {
        std::fprintf(stderr, "[font_convert] the glyphs of %s do not fit a %ux%u atlas (%lu pixels)\n", argv[1], atlas_limit,
                     atlas_limit, area);
        return 1;
    }
    std::vector<unsigned char> out(header_size + 256 * record_size + static_cast<size_t>(width) * height, 0);
    std::memcpy(out.data(), "TWFN", 4);
    out[4] = 2;
    out[5] = clamp_byte(above);
    out[6] = clamp_byte(below);
    put_u16(&out[8], width);
    put_u16(&out[10], height);
    unsigned char* atlas = &out[header_size + 256 * record_size];
    for (unsigned c = 0; c < 256; ++c) {
        const glyph_t& g = glyphs[c];
        if (!g.present) continue;
        unsigned char* r = &out[header_size + c * record_size];
        r[0] = 1;
        put_u16(&r[2], g.advance);
        if (!g.inked()) continue;   // a blank character moves the pen only
        put_u16(&r[4], g.left);     // two's complement, as the reader takes it back
        put_u16(&r[6], g.top);
        put_u16(&r[8], g.width);
        put_u16(&r[10], g.height);
        put_u16(&r[12], g.atlas_x);
        put_u16(&r[14], g.atlas_y);
        // The ink sits in its box where the pen puts it: left - box_left columns in.
        const unsigned in = static_cast<unsigned>(g.left - g.box_left());
        for (unsigned row = 0; row < g.height; ++row)
            std::memcpy(&atlas[static_cast<size_t>(g.atlas_y + row) * width + g.atlas_x + in], &g.ink[static_cast<size_t>(row) * g.width],
                        g.width);
    }
    FILE* file = std::fopen(argv[3], "wb");
    const bool written = file && std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if (!file || std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "[font_convert] cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
