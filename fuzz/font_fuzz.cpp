// The font reader over untrusted font files: it reads a font or refuses it with a message, and
// a font it reads lays out every character with its box inside the atlas and texture coordinates
// within it, and every strike's boxes lie inside the atlas too.
#include "fuzz/fuzz_host.h"
#include "tolv/pml.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    fuzz_bind_host();
    if (size <= 0xFFFFFFFFu && pml_load_font_bytes(data, static_cast<u32>(size), "fuzz.font")) {
        fuzz_accept();
        const pml_font_t* font = pml_font();
        if ((font->atlas == nullptr) != (font->atlas_width == 0 || font->atlas_height == 0)) __builtin_trap();
        if (font->strike_count > pml_max_strikes) __builtin_trap();
        char text[257];
        for (u32 s = 0; s <= font->strike_count; ++s) {
            // The layout's glyphs, then every strike's.
            const pml_glyph_t* glyphs = s == 0 ? font->glyphs : font->strikes[s - 1].glyphs;
            for (u32 c = 0; c < 256; ++c) {
                const pml_glyph_t& g = glyphs[c];
                if (font->atlas && g.height > 0) {
                    const u32 right = g.atlas_x + static_cast<u32>(g.box_right() - g.box_left());
                    if (right > font->atlas_width || u32{g.atlas_y} + g.height > font->atlas_height) __builtin_trap();
                    // The box's last pixel is readable.
                    volatile u8 last = font->atlas[(g.atlas_y + g.height - 1u) * font->atlas_width + right - 1u];
                    (void)last;
                }
            }
        }
        for (u32 c = 0; c < 256; ++c) text[c] = static_cast<char>(c < 32 || c == '<' || c == '\\' ? 'x' : c);
        text[256] = '\0';
        const ui_rect_t area{0.0f, 4000.0f, 4000.0f, 0.0f};
        pml_set_bounds(ui_ref_width, ui_ref_height, &area, 0);
        if (pml_render(text)) {
            pml_buffer_t buffer;
            (void)pml_buffer_get(&buffer, false);
            for (u32 i = 0; i < buffer.count; ++i)
                for (f32 uv : buffer.quads[i].uv)
                    if (!(uv >= 0.0f && uv <= 1.0f)) __builtin_trap();
        }
        pml_reset_font();
    }
    fuzz_forget_messages();
    return 0;
}
