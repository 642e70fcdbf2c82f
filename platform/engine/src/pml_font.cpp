// The layout's font: the built-in metrics, or a font file (docs/formats/font.md) read whole and
// checked before any of it is used, with its atlas of glyph pixels in one block of host memory.
#include <cstring>

#include "engine_mem.h"
#include "file_bytes.h"
#include "tolv/pml.h"

namespace {

constexpr size_t font_v1_header = 8;
constexpr size_t font_v1_size = font_v1_header + 256 * 4;
constexpr size_t font_header = 12;
constexpr size_t font_record = 16;
constexpr size_t font_atlas_start = font_header + 256 * font_record;
constexpr size_t font_strike = 4 + 256 * font_record;   // version 3: two sizes and the records
constexpr u32 font_atlas_side_limit = 4096;   // pixels, either way
constexpr u32 font_read_limit = font_header + pml_max_strikes * font_strike + font_atlas_side_limit * font_atlas_side_limit;

pml_font_t builtin_font;
pml_font_t loaded_font;
pml_font_t parsed_font;   // a file's font while it is checked; taken over only when whole
u8* loaded_atlas = nullptr;   // owned (host memory); what loaded_font.atlas points to
bool font_loaded = false;
bool builtin_made = false;

u16 read_u16(const u8* p)
{
    return static_cast<u16>(p[0] | p[1] << 8);
}

i16 read_i16(const u8* p)
{
    return static_cast<i16>(read_u16(p));
}

// Version 1: metrics only, each box from the pen and up from b below the base line.
bool parse_v1(const u8* data, pml_font_t* out)
{
    out->above = data[5];
    out->below = data[6];
    for (u32 c = 0; c < 256; ++c) {
        const u8* g = &data[font_v1_header + c * 4];
        pml_glyph_t& glyph = out->glyphs[c];
        glyph = {};
        if (!g[3]) continue;
        glyph.advance = g[0];
        glyph.width = g[1];
        glyph.height = g[2];
        glyph.top = static_cast<i16>(g[2] - out->below);
        glyph.present = 1;
    }
    return true;
}

// 256 glyph records of 16 bytes, each checked against the atlas of w x h pixels; false with a
// message.
bool parse_records(const u8* records, const char* name, u32 w, u32 h, pml_glyph_t* glyphs)
{
    for (u32 c = 0; c < 256; ++c) {
        const u8* r = &records[c * font_record];
        pml_glyph_t& g = glyphs[c];
        g = {};
        if (r[0] > 1 || r[1] != 0) {
            engine_error("[pml] %s: glyph %u is damaged", name, c);
            return false;
        }
        if (r[0] == 0) {
            for (size_t i = 2; i < font_record; ++i)
                if (r[i] != 0) {
                    engine_error("[pml] %s: glyph %u is damaged", name, c);
                    return false;
                }
            continue;
        }
        g.present = 1;
        g.advance = read_u16(&r[2]);
        g.left = read_i16(&r[4]);
        g.top = read_i16(&r[6]);
        g.width = read_u16(&r[8]);
        g.height = read_u16(&r[10]);
        g.atlas_x = read_u16(&r[12]);
        g.atlas_y = read_u16(&r[14]);
        // The box spans at most 3 x 65535 columns: no overflow in 32 bits.
        const u32 box_width = static_cast<u32>(g.box_right() - g.box_left());
        const bool inked = g.width > 0 && g.height > 0;
        if ((inked && (g.atlas_x + box_width > w || g.atlas_y + u32{g.height} > h)) || g.advance > font_atlas_side_limit ||
            box_width > font_atlas_side_limit) {
            engine_error("[pml] %s: glyph %u lies outside the %ux%u atlas", name, c, w, h);
            return false;
        }
        if (!inked) {
            g.width = 0;
            g.height = 0;
        }
    }
    return true;
}

// The atlas size of versions 2 and 3 and the file's size against it; false with a message.
bool parse_atlas_size(const u8* data, u32 size, u32 before_atlas, const char* name, pml_font_t* out)
{
    out->above = data[5];
    out->below = data[6];
    out->atlas_width = read_u16(&data[8]);
    out->atlas_height = read_u16(&data[10]);
    const u32 w = out->atlas_width;
    const u32 h = out->atlas_height;
    if (w > font_atlas_side_limit || h > font_atlas_side_limit || size != before_atlas + w * h) {
        engine_error("[pml] %s is no font (%u bytes)", name, size);
        return false;
    }
    return true;
}

// Version 2: exact ink metrics and each glyph's box in the atlas that follows the records.
// Every record is checked against the atlas before the font is used; false with a message.
bool parse_v2(const u8* data, u32 size, const char* name, pml_font_t* out)
{
    if (data[7] != 0) {
        engine_error("[pml] %s is no font (%u bytes)", name, size);
        return false;
    }
    return parse_atlas_size(data, size, font_atlas_start, name, out) &&
           parse_records(&data[font_header], name, out->atlas_width, out->atlas_height, out->glyphs);
}

// Version 3: byte 7 counts the strikes, each its two sizes and 256 records; the first is the
// layout's. The atlas follows the last strike.
bool parse_v3(const u8* data, u32 size, const char* name, pml_font_t* out)
{
    const u32 strikes = data[7];
    if (strikes < 1 || strikes > pml_max_strikes || size < font_header + strikes * font_strike) {
        engine_error("[pml] %s is no font (%u bytes)", name, size);
        return false;
    }
    if (!parse_atlas_size(data, size, static_cast<u32>(font_header + strikes * font_strike), name, out)) return false;
    for (u32 s = 0; s < strikes; ++s) {
        const u8* at = &data[font_header + s * font_strike];
        pml_strike_t& strike = out->strikes[s];
        strike.x_size = read_u16(at);
        strike.y_size = read_u16(at + 2);
        if (strike.x_size == 0 || strike.y_size == 0) {
            engine_error("[pml] %s: strike %u has no size", name, s);
            return false;
        }
        if (!parse_records(at + 4, name, out->atlas_width, out->atlas_height, strike.glyphs)) return false;
    }
    out->strike_count = strikes;
    std::memcpy(out->glyphs, out->strikes[0].glyphs, sizeof out->glyphs);
    return true;
}

}  // namespace

const pml_font_t* pml_font()
{
    if (font_loaded) return &loaded_font;
    if (!builtin_made) {
        builtin_font.above = 12;
        builtin_font.below = 4;
        for (pml_glyph_t& g : builtin_font.glyphs) g = {8, 0, 12, 8, 16, 0, 0, 1};
        builtin_made = true;
    }
    return &builtin_font;
}

void pml_reset_font()
{
    font_loaded = false;
    engine_free(loaded_atlas);
    loaded_atlas = nullptr;
}

// docs/formats/font.md: "TWFN" and the version; version 1 holds 256 records of 4 bytes, version
// 2 a 12-byte header, 256 records of 16 bytes and the atlas, version 3 the header, its strikes
// and the atlas.
bool pml_load_font_bytes(const u8* data, u32 size, const char* name)
{
    name = name ? name : "";
    const bool tagged = data && size >= font_v1_header && std::memcmp(data, "TWFN", 4) == 0;
    const u8 version = tagged ? data[4] : 0;
    if (!((version == 1 && size == font_v1_size) || (version == 2 && size >= font_atlas_start) ||
          (version == 3 && size >= font_header))) {
        engine_error("[pml] %s is no font (%u bytes)", name, size);
        return false;
    }
    parsed_font = pml_font_t{};
    const bool parsed = version == 1   ? parse_v1(data, &parsed_font)
                        : version == 2 ? parse_v2(data, size, name, &parsed_font)
                                       : parse_v3(data, size, name, &parsed_font);
    if (!parsed) return false;
    const u32 pixels = u32{parsed_font.atlas_width} * parsed_font.atlas_height;
    u8* atlas = nullptr;
    if (pixels > 0) {
        atlas = static_cast<u8*>(engine_alloc(pixels));
        if (!atlas) {
            engine_error("[pml] no memory for the %ux%u atlas of %s", parsed_font.atlas_width, parsed_font.atlas_height, name);
            return false;
        }
        std::memcpy(atlas, data + (size - pixels), pixels);   // the atlas ends the file
    } else {
        parsed_font.atlas_width = 0;
        parsed_font.atlas_height = 0;
    }
    pml_reset_font();
    loaded_font = parsed_font;
    loaded_font.atlas = atlas;
    loaded_atlas = atlas;
    font_loaded = true;
    return true;
}

bool pml_load_font(const char* path)
{
    file_bytes_t bytes;
    const file_read_t read = file_bytes_read(path ? path : "", font_read_limit, &bytes);
    if (read == file_read_t::missing) {
        engine_error("[pml] cannot open font %s", path ? path : "");
        return false;
    }
    if (read != file_read_t::ok) {
        engine_error("[pml] cannot read font %s (%s)", path, bytes.reason);
        return false;
    }
    const bool ok = pml_load_font_bytes(bytes.data, bytes.size, path);
    file_bytes_free(&bytes);
    return ok;
}
