// The engine's PML text service as far as the game needs it now: started and stopped with the
// module, and whether PML text is localised (its "@@key@@" keys translated) before it is laid out.
#pragma once

#include "tolv/types.h"

// Starts the service; a second call while running changes nothing. Always succeeds headless.
TOLV_API bool pml_init();
// Stops the service and turns localisation off.
TOLV_API void pml_shutdown();
TOLV_API bool pml_is_running();

// Turns localisation of PML text on or off and returns the previous setting (so a caller can
// switch it off for one rendering and back). Ignored, answering false, while not running.
TOLV_API bool pml_localized(bool on);
TOLV_API bool pml_is_localized();

// The text as the layout reads it: translated through lcl_translate while localisation is on,
// copied unchanged otherwise. Same output and result rules as lcl_translate.
TOLV_API i32 pml_prepare_text(const char* text, char* out, i32 size);

// ---- Layout ----------------------------------------------------------------------------------
// PML is the UI's text mark-up: plain text with tags in angle brackets (names and keys without
// regard to case): <img src=... xscale=repeat|stretch yscale=... color=AARRGGBB width= height=
// left= right= top= bottom=> (edges: a fraction of the image that hangs outside the pen, so
// left=0.5 centres the image on the pen horizontally), <color value=AARRGGBB>, <align hstyle=
// left|center|right vstyle=top|center|bottom> ... </align>, <offset hshift= vshift=> (moves the
// pen right and down), <br> (line break), <hbr> (half a line down), <ret> (back to the area's
// top-left corner), <verbatim> ... </verbatim> (tags not read). Outside verbatim text a backslash
// takes the next character literally ("\<", "\\"); "\n" breaks the line; a backslash before any
// other letter is a style switch that draws nothing. "@@key@@" keys are translated first while
// localisation is on. Layout goes into glyph and image quads in reference coordinates (y up).

#include "tolv/ui_types.h"

constexpr i32 pml_src_size = 64;   // image paths, terminator included

// Flag bits of pml_quad_t::flags.
constexpr u8 pml_repeat_x = 0x1;
constexpr u8 pml_repeat_y = 0x2;
// A glyph's edges that a clip cut (pml_clip_quad): its ink is drawn up to its box there only, so
// that the uncut edges keep the ink as the font's strike draws it.
constexpr u8 pml_cut_left = 0x4;
constexpr u8 pml_cut_right = 0x8;
constexpr u8 pml_cut_top = 0x10;
constexpr u8 pml_cut_bottom = 0x20;
constexpr u8 pml_cut_edges = pml_cut_left | pml_cut_right | pml_cut_top | pml_cut_bottom;

// One laid-out glyph or image.
struct pml_quad_t {
    ui_rect_t box;   // reference coordinates
    u32 color;       // AARRGGBB
    i32 glyph;       // character code; -1 for an image
    i32 image;       // index into the buffer's images; -1 for a glyph
    u16 line;        // line of the text from 0
    u8 hidden;       // not drawn
    u8 flags;        // pml_repeat_*, pml_cut_*
    f32 uv[4];       // texture coordinates of an image, or of a glyph's box in the font's
                     //   atlas: left, top, right, bottom (0 to 1; all 0 without an atlas)
    f32 pen;         // glyphs: the pen's x from box.left (above 0 when the ink reaches left of
                     //   the pen); 0 for images
    f32 advance;     // glyphs: pixels the pen moved; pen to pen + advance is the glyph's place
                     //   in the line; 0 for images
    f32 rise;        // glyphs: the base line's depth below box.top (a cut top lowers both); 0 for
                     //   images
};

struct pml_image_t {
    char src[pml_src_size];   // material path
};

// Rendered mark-up: its quads, images and bounds. Grows when rendered into, never per frame.
class TOLV_API pml_buffer_t {
public:
    pml_quad_t* quads = nullptr;    // owned (host memory)
    u32 count = 0;
    u32 capacity = 0;
    pml_image_t* images = nullptr;  // owned (host memory)
    u32 image_count = 0;
    u32 image_capacity = 0;
    ui_rect_t bounds;               // of every quad, hidden ones included; empty at the origin
    u32 lines = 0;                  // lines that hold something

    pml_buffer_t() = default;
    pml_buffer_t(const pml_buffer_t&) = delete;
    pml_buffer_t& operator=(const pml_buffer_t&) = delete;
    ~pml_buffer_t();

    void clear();
    // Empties the buffer and gives its storage back to the host.
    void release();
    // Appends another buffer's quads and images; false when out of memory (reported).
    [[nodiscard]] bool append(const pml_buffer_t& other);
    void get_bounds(ui_rect_t* out) const { *out = bounds; }
    // Moves every quad and the bounds.
    void offset(f32 dx, f32 dy);
    // Cuts every quad to the area as pml_clip_quad does (a glyph across an edge is drawn up to
    // that edge) and hides those wholly outside it.
    void clip(const ui_rect_t& area);
    // The glyphs' characters in order, lines apart by '\n', hidden ones left out (cut to
    // size - 1, terminated); returns the full length.
    u32 text(char* out, u32 size) const;
    // Index of the glyph quad whose box contains the point, else the glyph of the nearest line
    // whose centre is nearest in x; -1 without glyphs. Counts glyphs only.
    i32 glyph_at(f32 x, f32 y) const;
    // The n-th glyph quad (images skipped), or null.
    const pml_quad_t* glyph(u32 n) const;
    u32 glyph_count() const;
    [[nodiscard]] bool push(const pml_quad_t& quad);
    [[nodiscard]] i32 push_image(const char* src);
};

// Font metrics the layout uses and the pixels a back end draws: per character its advance, its
// ink (the rectangle of its pixels, placed from the pen on the base line) and where its box lies
// in the font's atlas; a above the base line and b below it. All in pixels, y growing upward.
//
// A glyph's box, the quad pml_render makes for it, is its ink/advance box: across, from the
// leftmost of the pen and the ink's left edge to the rightmost of the pen's next position and
// the ink's right edge; up and down, the ink's own rows. The atlas holds that whole box (zero
// coverage where there is no ink), so a back end draws each glyph quad's box with its uv from
// the atlas texture and the ink lands where the metrics say.
struct pml_glyph_t {
    u16 advance;   // pixels the pen moves
    i16 left;      // the ink's left edge from the pen; negative when it reaches left of the pen
    i16 top;       // the ink's top edge above the base line; negative when it lies below it
    u16 width;     // ink columns (0: the character draws no pixels)
    u16 height;    // ink rows, down from top
    u16 atlas_x;   // the box's top-left pixel in the atlas (meaningless without an atlas)
    u16 atlas_y;
    u8 present;    // the font has the character
    // Columns of the box: from min(0, left) to max(advance, left + width) from the pen.
    i32 box_left() const { return left < 0 ? left : 0; }
    i32 box_right() const { return left + width > advance ? left + width : advance; }
};
constexpr u32 pml_max_strikes = 16;   // renderings of one font a file may hold

// The font's glyphs as FreeType rendered them at one size: the layout's own size, or the size
// the layout's reference screen takes when it is shown on a screen of another size. A back end
// draws a glyph from the strike of the size it is shown at, texel for pixel, so that every
// stroke stays. Sizes are in 1/64 pixel; across and down differ when the screen's shape differs
// from the reference screen's.
struct pml_strike_t {
    u16 x_size;                // the em across, 1/64 pixel
    u16 y_size;                // the em down, 1/64 pixel
    pml_glyph_t glyphs[256];   // ink and atlas boxes at this size (advance as rendered)
};

struct pml_font_t {
    u8 above;                 // a: pixels above the base line
    u8 below;                 // b: pixels below the base line
    pml_glyph_t glyphs[256];  // characters 0-255 (Latin-1)
    u16 atlas_width;          // pixels across; 0 without glyph pixels (the built-in metrics)
    u16 atlas_height;         // pixel rows
    const u8* atlas;          // atlas_width x atlas_height coverage bytes (0 none, 255 full), rows
                              //   from the top; owned by the layout, valid until the next
                              //   pml_load_font or pml_reset_font; null without glyph pixels
    u32 strike_count;         // strikes held; strikes[0] has the layout's glyphs at the layout's
                              //   size; 0 for a file that gives no sizes (versions 1 and 2)
    pml_strike_t strikes[pml_max_strikes];   // their boxes lie in the one atlas
};

// The font the layout uses: "/fonts/default.font" once pml_load_font read it, else the built-in
// metrics (every character 8 wide, a 12, b 4, no atlas). A back end uploads the atlas as an
// 8-bit alpha texture and finds each glyph's box in it through the glyph records.
TOLV_API const pml_font_t* pml_font();
// Reads a font file (docs/formats/font.md) into the layout's font; false with a message when it
// cannot be read or is damaged (the font in use stays).
TOLV_API bool pml_load_font(const char* path);
// The same from a file's bytes already in memory; name is what the messages call it.
TOLV_API bool pml_load_font_bytes(const u8* data, u32 size, const char* name);
// Back to the built-in metrics; gives the atlas back.
TOLV_API void pml_reset_font();

// Where the next pml_render lays out: the screen size in pixels, the area in reference
// coordinates, and whether the area is given in virtual (reference) units (flags bit 1).
TOLV_API void pml_set_bounds(f32 screen_width, f32 screen_height, const ui_rect_t* area, u32 flags);
// Lays out mark-up into the renderer's buffer; false when out of memory.
TOLV_API bool pml_render(const char* text);
// Copies the renderer's last result into out (append: after what out holds).
TOLV_API bool pml_buffer_get(pml_buffer_t* out, bool append);
