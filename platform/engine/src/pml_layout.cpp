// PML layout: reads the mark-up's tags and escapes and places glyphs and images as quads in the
// area set by pml_set_bounds, with the current font's metrics.
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>


#include "engine_mem.h"
#include "pml_internal.h"
#include "tolv/pml.h"
#include "tolv/pml_clip.h"
#include "tolv/vtext.h"

namespace {

constexpr i32 text_size = 8192;          // mark-up laid out in one call, after translation
constexpr i32 tag_size = 512;            // one tag
constexpr f32 default_image_size = 32.0f;

ui_rect_t bounds_area{0.0f, ui_ref_width, ui_ref_height, 0.0f};
u32 bounds_flags = 0;   // pml_bounds_* bits of the last pml_set_bounds
pml_buffer_t result;   // the renderer's last output

// The value of key in a tag's attribute text ("img src=/a.mat color=30ffffff"), copied into
// out; false when the tag has no such key.
bool attribute(const char* tag, const char* key, char* out, u32 size)
{
    const size_t key_length = std::strlen(key);
    const char* p = tag;
    while (*p && !std::isspace(static_cast<unsigned char>(*p))) ++p;   // the tag's name
    while (*p) {
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
        const char* name = p;
        while (*p && *p != '=' && !std::isspace(static_cast<unsigned char>(*p))) ++p;
        const size_t name_length = static_cast<size_t>(p - name);
        if (*p != '=') continue;
        ++p;
        const char* value = p;
        const char* end;
        if (*p == '"') {
            value = ++p;
            while (*p && *p != '"') ++p;
            end = p;
            if (*p) ++p;
        } else {
            while (*p && !std::isspace(static_cast<unsigned char>(*p))) ++p;
            end = p;
        }
        if (name_length == key_length && strncasecmp(name, key, key_length) == 0) {
            const size_t n = static_cast<size_t>(end - value) < size - 1 ? static_cast<size_t>(end - value) : size - 1;
            std::memcpy(out, value, n);
            out[n] = '\0';
            return true;
        }
    }
    return false;
}

f32 float_attribute(const char* tag, const char* key, f32 fallback)
{
    char value[64];
    return attribute(tag, key, value, sizeof value) ? std::strtof(value, nullptr) : fallback;
}

u32 colour_attribute(const char* tag, const char* key, u32 fallback)
{
    char value[64];
    return attribute(tag, key, value, sizeof value) ? static_cast<u32>(std::strtoul(value, nullptr, 16)) : fallback;
}

// The state of one layout.
struct layout_t {
    const pml_font_t* font;
    ui_rect_t area;
    f32 pen_x;
    f32 line_top;        // top of the current line
    f32 line_height;     // of the current line: the font's, or an image's when taller
    u16 line;
    u32 line_start;      // first quad of the current line
    u32 block_start;     // first quad of the current align block
    i32 hstyle;          // 0 left, 1 centre, 2 right
    i32 vstyle;          // 0 top, 1 centre, 2 bottom
    u32 color;
    bool ok;

    f32 base() const { return line_top - font->above; }

    // Aligns the quads of the current line up to end horizontally; a line wider than the area
    // starts at its left edge. On a line an image made taller than the font, the glyphs stand
    // in the middle of its height, so that a label sits beside its icon, not at its top edge.
    void end_line(u32 end)
    {
        const f32 font_height = static_cast<f32>(font->above + font->below);
        if (line_height > font_height) {
            const f32 dy = (line_height - font_height) * 0.5f;
            for (u32 i = line_start; i < end; ++i)
                if (result.quads[i].glyph >= 0) result.quads[i].box.offset(0.0f, -dy);
        }
        if (hstyle != 0 && end > line_start) {
            f32 left = result.quads[line_start].box.left;
            f32 right = result.quads[line_start].box.right;
            for (u32 i = line_start; i < end; ++i) {
                if (result.quads[i].box.left < left) left = result.quads[i].box.left;
                if (result.quads[i].box.right > right) right = result.quads[i].box.right;
            }
            const f32 room = area.right - area.left - (right - left);
            const f32 dx = (room < 0.0f ? 0.0f : hstyle == 1 ? room * 0.5f : room) - (left - area.left);
            for (u32 i = line_start; i < end; ++i) result.quads[i].box.offset(dx, 0.0f);
        }
        line_start = end;
    }
    void end_line() { end_line(result.count); }
    void new_line(f32 height)
    {
        end_line();
        line_top -= height;
        pen_x = area.left;
        line_height = static_cast<f32>(font->above + font->below);
        ++line;
    }
    // Wraps the line before its last word: the glyphs after the line's last space go to the next
    // line; false when the line has no space to break at.
    bool wrap_word()
    {
        u32 space = result.count;
        for (u32 i = result.count; i > line_start; --i)
            if (result.quads[i - 1].glyph == ' ') {
                space = i - 1;
                break;
            }
        if (space == result.count) return false;
        const u32 word = space + 1;
        const f32 height = line_height;
        end_line(word);   // the space stays at the end of the line
        const f32 word_pen = word < result.count ? result.quads[word].box.left + result.quads[word].pen : pen_x;
        const f32 dx = area.left - word_pen;
        line_top -= height;
        line_height = static_cast<f32>(font->above + font->below);
        ++line;
        for (u32 i = word; i < result.count; ++i) {
            result.quads[i].box.offset(dx, -height);
            result.quads[i].line = line;
        }
        line_start = word;
        pen_x += dx;
        return true;
    }
    // Aligns the block's quads vertically and ends it; a block taller than the area starts at
    // its top.
    void end_block()
    {
        end_line();
        if (vstyle != 0 && result.count > block_start) {
            f32 top = result.quads[block_start].box.top;
            f32 bottom = result.quads[block_start].box.bottom;
            for (u32 i = block_start; i < result.count; ++i) {
                if (result.quads[i].box.top > top) top = result.quads[i].box.top;
                if (result.quads[i].box.bottom < bottom) bottom = result.quads[i].box.bottom;
            }
            const f32 room = (area.top - area.bottom) - (top - bottom);
            const f32 dy = -(room < 0.0f ? 0.0f : vstyle == 1 ? room * 0.5f : room) - (top - area.top);
            for (u32 i = block_start; i < result.count; ++i) result.quads[i].box.offset(0.0f, dy);
        }
        hstyle = 0;
        vstyle = 0;
        block_start = result.count;
    }
    void put(const pml_quad_t& quad)
    {
        if (!result.push(quad)) ok = false;
    }
    void glyph(u32 c)
    {
        const pml_glyph_t& g = font->glyphs[c & 0xFF];
        if (!g.present) return;
        // Past the right edge a space ends the line, and a word goes to the next line whole
        // unless it is the line's only word.
        if (pen_x > area.left && pen_x + g.advance > area.right + 0.001f) {
            if (c == ' ') {
                new_line(line_height);
                return;
            }
            if (!wrap_word()) new_line(line_height);
        }
        pml_quad_t q{};
        // The ink/advance box; a glyph without ink is a line on the base line as wide as its
        // advance, so that it still has a place in the text.
        const f32 ink_top = g.height > 0 ? base() + g.top : base();
        q.box = {pen_x + g.box_left(), pen_x + g.box_right(), ink_top, ink_top - g.height};
        q.pen = static_cast<f32>(-g.box_left());
        q.advance = g.advance;
        q.rise = ink_top - base();
        if (font->atlas && g.height > 0) {
            const f32 w = font->atlas_width;
            const f32 h = font->atlas_height;
            q.uv[0] = g.atlas_x / w;
            q.uv[1] = g.atlas_y / h;
            q.uv[2] = (g.atlas_x + g.box_right() - g.box_left()) / w;
            q.uv[3] = (g.atlas_y + g.height) / h;
        }
        q.color = color;
        q.glyph = static_cast<i32>(c & 0xFF);
        q.image = -1;
        q.line = line;
        put(q);
        pen_x += g.advance;
    }
    void image(const char* tag)
    {
        char src[pml_src_size];
        // An empty source is a blank part of a templated value: nothing is drawn.
        if (!attribute(tag, "src", src, sizeof src) || !src[0]) return;
        char scale[16];
        u8 flags = 0;
        bool fill_x = false;
        bool fill_y = false;
        if (attribute(tag, "xscale", scale, sizeof scale)) {
            fill_x = true;
            if (strcasecmp(scale, "repeat") == 0) flags |= pml_repeat_x;
        }
        if (attribute(tag, "yscale", scale, sizeof scale)) {
            fill_y = true;
            if (strcasecmp(scale, "repeat") == 0) flags |= pml_repeat_y;
        }
        f32 w = float_attribute(tag, "width", fill_x ? area.right - pen_x : default_image_size);
        f32 h = float_attribute(tag, "height", fill_y ? line_top - area.bottom : default_image_size);
        pml_quad_t q{};
        q.uv[0] = 0.0f;
        q.uv[1] = 0.0f;
        q.uv[2] = 1.0f;
        q.uv[3] = 1.0f;
        // The edges pick a part of the image: left=0.5 its left half, right=0.5 its right half.
        const f32 l = float_attribute(tag, "left", -1.0f);
        const f32 r = float_attribute(tag, "right", -1.0f);
        const f32 t = float_attribute(tag, "top", -1.0f);
        const f32 b = float_attribute(tag, "bottom", -1.0f);
        if (l >= 0.0f) q.uv[2] = l;
        if (r >= 0.0f) q.uv[0] = 1.0f - r;
        if (t >= 0.0f) q.uv[3] = t;
        if (b >= 0.0f) q.uv[1] = 1.0f - b;
        q.box = {pen_x, pen_x + w, line_top, line_top - h};
        q.color = colour_attribute(tag, "color", color);
        q.glyph = -1;
        q.image = result.push_image(src);
        if (q.image < 0) {
            ok = false;
            return;
        }
        q.line = line;
        q.flags = flags;
        put(q);
        pen_x += w;
        if (h > line_height) line_height = h;
    }
    void tag(const char* text)
    {
        char name[16];
        u32 n = 0;
        while (text[n] && !std::isspace(static_cast<unsigned char>(text[n])) && n < sizeof name - 1) {
            name[n] = text[n];
            ++n;
        }
        name[n] = '\0';
        if (strcasecmp(name, "img") == 0) image(text);
        else if (strcasecmp(name, "color") == 0) color = colour_attribute(text, "value", color);
        else if (strcasecmp(name, "br") == 0) new_line(line_height);
        else if (strcasecmp(name, "hbr") == 0) new_line(line_height * 0.5f);
        else if (strcasecmp(name, "ret") == 0) {
            end_line();
            pen_x = area.left;
            line_top = area.top;
            line_height = static_cast<f32>(font->above + font->below);   // a background drawn before does not space the lines
            ++line;
        } else if (strcasecmp(name, "offset") == 0) {
            pen_x += float_attribute(text, "hshift", 0.0f);
            line_top -= float_attribute(text, "vshift", 0.0f);
        } else if (strcasecmp(name, "align") == 0) {
            end_block();
            char style[16];
            if (attribute(text, "hstyle", style, sizeof style))
                hstyle = strcasecmp(style, "center") == 0 ? 1 : strcasecmp(style, "right") == 0 ? 2 : 0;
            if (attribute(text, "vstyle", style, sizeof style))
                vstyle = strcasecmp(style, "center") == 0 ? 1 : strcasecmp(style, "bottom") == 0 ? 2 : 0;
        } else if (strcasecmp(name, "/align") == 0) {
            end_block();
        }
        // Unknown tags draw nothing.
    }
};

char prepared[text_size];

}  // namespace

void pml_release_result()
{
    result.release();
}

bool pml_clip_quad(pml_quad_t* q, const ui_rect_t& area)
{
    constexpr f32 slack = 1.0f;   // reference units a quad may pass the edge by: a scroll snapped to whole
                                  //   pixels moves a window by up to a pixel
    ui_rect_t& b = q->box;
    if (b.left >= area.left - slack && b.right <= area.right + slack && b.top <= area.top + slack &&
        b.bottom >= area.bottom - slack)
        return true;
    if (b.right <= area.left || b.left >= area.right || b.top <= area.bottom || b.bottom >= area.top) return false;
    // A glyph keeps its pen and base line where the layout put them: the renderer draws its ink
    // from them and stops at the cut edges.
    const bool glyph = q->glyph >= 0;
    const f32 w = b.right - b.left, h = b.top - b.bottom;
    const f32 du = q->uv[2] - q->uv[0], dv = q->uv[3] - q->uv[1];
    if (b.left < area.left) {
        if (w > 0.0f) q->uv[0] += du * (area.left - b.left) / w;
        if (glyph) {
            q->pen -= area.left - b.left;
            q->flags |= pml_cut_left;
        }
        b.left = area.left;
    }
    if (b.right > area.right) {
        if (w > 0.0f) q->uv[2] -= du * (b.right - area.right) / w;
        if (glyph) q->flags |= pml_cut_right;
        b.right = area.right;
    }
    if (b.top > area.top) {
        if (h > 0.0f) q->uv[1] += dv * (b.top - area.top) / h;
        if (glyph) {
            q->rise -= b.top - area.top;
            q->flags |= pml_cut_top;
        }
        b.top = area.top;
    }
    if (b.bottom < area.bottom) {
        if (h > 0.0f) q->uv[3] -= dv * (area.bottom - b.bottom) / h;
        if (glyph) q->flags |= pml_cut_bottom;
        b.bottom = area.bottom;
    }
    return true;
}

void pml_set_bounds(f32, f32, const ui_rect_t* area, u32 flags)
{
    bounds_flags = flags;
    bounds_area = area ? *area : ui_rect_t{0.0f, ui_ref_width, ui_ref_height, 0.0f};
    if (bounds_area.left > bounds_area.right) {
        const f32 t = bounds_area.left;
        bounds_area.left = bounds_area.right;
        bounds_area.right = t;
    }
    if (bounds_area.bottom > bounds_area.top) {
        const f32 t = bounds_area.bottom;
        bounds_area.bottom = bounds_area.top;
        bounds_area.top = t;
    }
}

bool pml_render(const char* text)
{
    result.clear();
    if (!text) return true;
    (void)pml_prepare_text(text, prepared, text_size);
    layout_t l{};
    l.font = pml_font();
    l.area = bounds_area;
    l.pen_x = l.area.left;
    l.line_top = l.area.top;
    l.line_height = static_cast<f32>(l.font->above + l.font->below);
    l.color = 0xFFFFFFFFu;
    l.ok = true;
    bool verbatim = false;
    const char* p = prepared;
    while (*p && l.ok) {
        if (verbatim) {
            if (strncasecmp(p, "</verbatim>", 11) == 0) {
                verbatim = false;
                p += 11;
                continue;
            }
            l.glyph(static_cast<unsigned char>(*p++));
            continue;
        }
        if (*p == '<') {
            const char* end = std::strchr(p, '>');
            if (!end) break;   // an unterminated tag ends the text
            char tag[tag_size];
            const size_t n = static_cast<size_t>(end - p - 1) < sizeof tag - 1 ? static_cast<size_t>(end - p - 1) : sizeof tag - 1;
            std::memcpy(tag, p + 1, n);
            tag[n] = '\0';
            p = end + 1;
            if (strcasecmp(tag, "verbatim") == 0) verbatim = true;
            else l.tag(tag);
            continue;
        }
        if (*p == '\\' && p[1]) {
            const char c = p[1];
            p += 2;
            if (c == 'n') l.new_line(l.line_height);
            else if (!std::isalpha(static_cast<unsigned char>(c))) l.glyph(static_cast<unsigned char>(c));
            continue;
        }
        if (*p == '\n') l.new_line(l.line_height);
        else if (*p != '\r') l.glyph(static_cast<unsigned char>(*p));
        ++p;
    }
    l.end_block();
    if (bounds_flags & pml_bounds_clip) result.clip(l.area);
    // Alignment moved quads after they were counted: measure again.
    for (u32 i = 0; i < result.count; ++i) {
        const ui_rect_t& b = result.quads[i].box;
        if (i == 0) result.bounds = b;
        if (b.left < result.bounds.left) result.bounds.left = b.left;
        if (b.right > result.bounds.right) result.bounds.right = b.right;
        if (b.top > result.bounds.top) result.bounds.top = b.top;
        if (b.bottom < result.bounds.bottom) result.bounds.bottom = b.bottom;
    }
    return l.ok;
}

bool pml_buffer_get(pml_buffer_t* out, bool append)
{
    if (!out) return false;
    if (!append) out->clear();
    return out->append(result);
}
