/*
 * Draws a frame by writing its images as mark-up sized to the view's rectangle and rendering that,
 * then the text, into one buffer. A content change measures the images; it and a rectangle change
 * only set rebuild, and handler() does the rendering in the next frame in which the view is
 * visible. draw_view() merely hands over the finished buffer. A plain move can shift that buffer
 * in place instead of rendering it again.
 */
#include "ui/toolkit/ui_border.h"

#include <cstdio>
#include <cstring>

#include "tolv/ui_draw.h"
#include "tolv/ui_window.h"
#include "tolv/pml_clip.h"

namespace {

// The records share one mark, so several values set before a frame lead to a single measuring and
// rendering in handler().
const evalue_def_t border_values[] = {
    {"text", "", ev_string, 0, sizeof ui_border_t::text, ev_field<&ui_border_t::text>, &ui_mark_ops<ui_mark_border>,
     nullptr, &border_values[1]},
    {"tile", "true", ev_bool, 0, sizeof(bool), ev_field<&ui_border_t::tile>, &ui_mark_ops<ui_mark_border>, nullptr,
     &border_values[2]},
    {"hline", "", ev_string, 0, ui_path_size, ev_field<&ui_border_t::hline>, &ui_mark_ops<ui_mark_border>, nullptr,
     &border_values[3]},
    {"vline", "", ev_string, 0, ui_path_size, ev_field<&ui_border_t::vline>, &ui_mark_ops<ui_mark_border>, nullptr,
     &border_values[4]},
    {"inside_tile", "false", ev_bool, 0, sizeof(bool), ev_field<&ui_border_t::inside_tile>, &ui_mark_ops<ui_mark_border>,
     nullptr, &border_values[5]},
    {"inside_inset", "true", ev_bool, 0, sizeof(bool), ev_field<&ui_border_t::inside_inset>,
     &ui_mark_ops<ui_mark_border>, nullptr, &border_values[6]},
    {"inside", "", ev_string, 0, ui_path_size, ev_field<&ui_border_t::inside>, &ui_mark_ops<ui_mark_border>, nullptr,
     &border_values[7]},
    {"corner", "", ev_string, 0, ui_path_size, ev_field<&ui_border_t::corner>, &ui_mark_ops<ui_mark_border>, nullptr,
     &border_values[8]},
    {"color", "0xFFFFFFFF", ev_uint, 0, sizeof(u32), ev_field<&ui_border_t::color>, &ui_mark_ops<ui_mark_border>, nullptr,
     ui_view_value_chain},
};

// Halves are kept because each corner or edge piece covers half the image: 64 by 64 texels give 32
// by 32, and an odd size loses its last texel. An image that cannot be measured answers 0 by 0,
// which build_parts() relies on when it computes insets and spans.
ui_border_image_t measure_image(const char* path)
{
    i32 w = 0;
    i32 h = 0;
    if (!ui_material_size(path, &w, &h)) return {false, 0, 0};
    return {true, static_cast<u32>(w) >> 1, static_cast<u32>(h) >> 1};
}

}  // namespace

const evalue_def_t* ui_border_values()
{
    return border_values;
}

ui_border_t::ui_border_t()
{
    kind |= ui_kind_border;
    options = static_cast<u8>((options | 0x1) & ~0x2);
    // The arrays have no initialisers, so they must be ended here before they are read as strings.
    corner[0] = inside[0] = vline[0] = hline[0] = text[0] = '\0';
}

const evalue_def_t* ui_border_t::get_evalue_root() const
{
    return border_values;
}

void ui_border_t::measure()
{
    corner_image = measure_image(corner);
    vline_image = measure_image(vline);
    hline_image = measure_image(hline);
    inside_image = measure_image(inside);
    // The inside is stretched over the frame, so it needs no size: a material the renderer
    // cannot measure (a plain colour without a texture) still fills the frame.
    if (!inside_image.present && inside[0]) inside_image = {true, 0, 0};
}

// The parts in drawing order, apart by a zero byte, the list ended by two.
void ui_border_t::build_parts(char* out, u32 size) const
{
    const f32 W = rect.width();
    const f32 H = rect.height();
    const unsigned long col = color;
    const i32 cw = static_cast<i32>(corner_image.w);
    const i32 ch = static_cast<i32>(corner_image.h);
    u32 used = 0;
    // Appends one part with its terminator, or leaves it out whole when the list's closing zero
    // would no longer fit.
    auto part = [&](const char* format, auto... args) {
        if (used + 2 >= size) return;
        char one[ui_border_part_size];
        std::snprintf(one, sizeof one, format, args...);
        // Measured from what was stored, since snprintf answers the uncut length when it
        // truncates.
        const u32 n = static_cast<u32>(std::strlen(one));
        if (used + n + 2 >= size) return;
        std::memcpy(out + used, one, n + 1);
        used += n + 1;
    };
    // The four quadrants are shifted to the corners. In a 200 by 100 area with 32 by 32 quadrants,
    // the far ones get HSHIFT 168 and VSHIFT 68.
    if (corner_image.present)
        part("<COLOR VALUE=%08lX><IMG SRC=%s LEFT=0.5 TOP=0.5 WIDTH=%d HEIGHT=%d><RET><OFFSET VSHIFT=%.1f>"
             "<IMG SRC=%s LEFT=0.5 BOTTOM=0.5 WIDTH=%d HEIGHT=%d><RET><OFFSET HSHIFT=%.1f>"
             "<IMG SRC=%s TOP=0.5 RIGHT=0.5 WIDTH=%d HEIGHT=%d><RET><OFFSET VSHIFT=%.1f HSHIFT=%.1f>"
             "<IMG SRC=%s RIGHT=0.5 BOTTOM=0.5 WIDTH=%d HEIGHT=%d>",
             col, corner, cw, ch, static_cast<double>(H - ch), corner, cw, ch, static_cast<double>(W - cw), corner, cw,
             ch, static_cast<double>(H - ch), static_cast<double>(W - cw), corner, cw, ch);
    // An inside without a measured size has w 0 and is therefore stretched even when inside_tile
    // is set.
    if (inside_image.present) {
        // The inset is the smaller of the line's and the corner's half size: a line of 8 and a
        // corner of 32 give 8. If either image is absent, its 0 wins and the inside reaches the
        // edge.
        const i32 dx = inside_inset ? static_cast<i32>(vline_image.w < corner_image.w ? vline_image.w : corner_image.w) : 0;
        const i32 dy = inside_inset ? static_cast<i32>(hline_image.h < corner_image.h ? hline_image.h : corner_image.h) : 0;
        // Skipped when the insets leave no area between them.
        if (2.0f * dx < W && 2.0f * dy < H)
            part("<COLOR VALUE=%08lX><OFFSET HSHIFT=%d VSHIFT=%d><IMG SRC=%s %s WIDTH=%.1f HEIGHT=%.1f>", col, dx, dy,
                 inside, inside_tile && inside_image.w > 0 ? "XSCALE=REPEAT YSCALE=REPEAT" : "XSCALE=STRETCH YSCALE=STRETCH",
                 static_cast<double>(W - 2 * dx), static_cast<double>(H - 2 * dy));
    }
    const char* scale = tile ? "REPEAT" : "STRETCH";
    // The lines run between the corners: with W 200 and cw 32 they start at 32 and are 136 wide.
    // Without a corner image cw is 0 and they span the whole width. They follow the inside so that
    // they lie over it.
    if (hline_image.present && 2.0f * cw < W) {
        const i32 hh = static_cast<i32>(hline_image.h);
        part("<COLOR VALUE=%08lX><OFFSET HSHIFT=%.1f><IMG SRC=%s XSCALE=%s TOP=0.5 WIDTH=%.1f HEIGHT=%d><RET>"
             "<OFFSET HSHIFT=%.1f VSHIFT=%.1f><IMG SRC=%s XSCALE=%s BOTTOM=0.5 WIDTH=%.1f HEIGHT=%d>",
             col, static_cast<double>(cw), hline, scale, static_cast<double>(W - 2 * cw), hh, static_cast<double>(cw),
             static_cast<double>(H - hh), hline, scale, static_cast<double>(W - 2 * cw), hh);
    }
    // The same down the sides: H 100 and ch 32 leave a height of 36.
    if (vline_image.present && 2.0f * ch < H) {
        const i32 vw = static_cast<i32>(vline_image.w);
        part("<COLOR VALUE=%08lX><OFFSET VSHIFT=%.1f><IMG SRC=%s YSCALE=%s LEFT=0.5 WIDTH=%d HEIGHT=%.1f><RET>"
             "<OFFSET HSHIFT=%.1f VSHIFT=%.1f><IMG SRC=%s YSCALE=%s RIGHT=0.5 WIDTH=%d HEIGHT=%.1f>",
             col, static_cast<double>(ch), vline, scale, vw, static_cast<double>(H - 2 * ch),
             static_cast<double>(W - vw), static_cast<double>(ch), vline, scale, vw, static_cast<double>(H - 2 * ch));
    }
    // With no part written this leaves an empty first string, at which build() stops at once.
    out[used] = '\0';
    if (used + 1 < size) out[used + 1] = '\0';
}

void ui_border_t::build()
{
    // Room for four parts of full length with their terminators, and for the end of the list.
    char parts[ui_border_part_size * 4 + 2];
    build_parts(parts, sizeof parts);
    // The old rendering must go first, because the parts and the text below are gathered into the
    // same buffer.
    frame.clear();
    for (const char* p = parts; *p; p += std::strlen(p) + 1) {
        pml_set_bounds(ui_ref_width, ui_ref_height, &rect, pml_bounds_of(options));
        (void)pml_render(p);
        (void)pml_buffer_get(&frame, true);
    }
    if (text[0]) {
        pml_set_bounds(ui_ref_width, ui_ref_height, &rect, pml_bounds_of(options));
        (void)pml_render(text);
        (void)pml_buffer_get(&frame, true);
    }
    built = true;
    rebuild = false;
}

i32 ui_border_t::init(i32 stage)
{
    const i32 base = ui_view_t::init(stage);
    if (base == 0 && stage == 0) changed(ui_changed_content);
    return base;
}

void ui_border_t::handler()
{
    ui_view_t::handler();
    // Taken before the visibility test and the rebuild below, so that a new value is rendered in
    // this very frame if the view is visible.
    if (value_marks & ui_mark_border) {
        value_marks &= ~ui_mark_border;
        changed(ui_changed_content);
    }
    if (!is_visible()) {
        // One redraw takes the frame off the screen; later hidden frames cost nothing, and a
        // pending rebuild waits until the view shows again.
        if (was_shown) redraw();
        was_shown = false;
        return;
    }
    // Drawn again when it appears or its mark-up was rendered anew, not every frame: its layer's
    // bin is collected again only then.
    const bool fresh = rebuild || !was_shown;
    // build() clears rebuild, which is why fresh is worked out before it.
    if (rebuild) build();
    if (fresh) redraw();
    was_shown = true;
}

void ui_border_t::changed(u32 bits)
{
    // The image sizes do not depend on the rectangle, so a move or resize does not measure them
    // again.
    if (bits & ui_changed_content) measure();
    if (bits & (ui_changed_rect | ui_changed_content)) {
        built = false;
        rebuild = true;
    }
    ui_view_t::changed(bits);
}

void ui_border_t::notify(i32 code)
{
    // A negative code drops the rendering but keeps the measured image sizes.
    if (code < 0) {
        built = false;
        rebuild = true;
    }
    ui_view_t::notify(code);
}

void ui_border_t::offset(f32 dx, f32 dy, u32 flags)
{
    // With a rebuild pending the buffer is about to be replaced, so shifting it would be wasted.
    if (rebuild || !(flags & 0x2)) {
        ui_view_t::offset(dx, dy, flags);
        return;
    }
    frame.offset(dx, dy);
    move_rendered(dx, dy, flags);
}

void ui_border_t::draw_view(ui_draw_list_t* list)
{
    // The offsets are zero because the buffer already holds final positions, which offset() keeps
    // up to date.
    if (was_shown && built && is_visible()) list->add_buffer(frame, 0.0f, 0.0f, id, window ? window->layer : 0);
}
