// Writes the UI's font file (docs/formats/font.md) from a TrueType font with FreeType:
//   font_convert <font.ttf> <pixel height> <out.font>
// Characters 0-255 are taken as the Unicode code points of the same number (Latin-1).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

unsigned char clamp_byte(long v)
{
    return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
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
    unsigned char out[8 + 256 * 4] = {'T', 'W', 'F', 'N', 1, 0, 0, 0};
    const long above = (face->size->metrics.ascender + 63) >> 6;
    const long below = (-face->size->metrics.descender + 63) >> 6;
    out[5] = clamp_byte(above);
    out[6] = clamp_byte(below);
    for (unsigned c = 32; c < 256; ++c) {
        if (c >= 127 && c < 160) continue;   // control characters draw nothing
        const FT_UInt index = FT_Get_Char_Index(face, c);
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) continue;
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        unsigned char* g = &out[8 + c * 4];
        g[0] = clamp_byte((m.horiAdvance + 32) >> 6);
        g[1] = clamp_byte((m.horiBearingX + m.width + 63) >> 6);   // box width from the pen
        g[2] = clamp_byte(below + ((m.horiBearingY + 63) >> 6));   // box height from the base line - b
        g[3] = 1;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    FILE* file = std::fopen(argv[3], "wb");
    if (!file || std::fwrite(out, 1, sizeof out, file) != sizeof out || std::fclose(file) != 0) {
        std::fprintf(stderr, "[font_convert] cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
