/*
 * Renders a view's mark-up into a buffer when needed and draws that buffer until something
 * invalidates it. Changes only clear the built flag; the next visible frame, or a request for the
 * bounds, does the rendering, so several changes in between cost one.
 */
#include "ui/toolkit/ui_text.h"

#include "tolv/ui_draw.h"
#include "tolv/ui_window.h"
#include "tolv/pml_clip.h"

namespace {

const evalue_def_t text_values[] = {
    {"text", "", ev_string, 0, ui_text_size, ev_field<&ui_text_t::text>, &ui_mark_ops<ui_mark_text>, nullptr,
     &text_values[1]},
    {"tab", "-1", ev_int, ev_hidden, sizeof(i32), ev_field<&ui_text_t::tab>, nullptr, nullptr,
     ui_view_value_chain},
};

}  // namespace

const evalue_def_t* ui_text_values()
{
    return text_values;
}

ui_text_t::ui_text_t()
{
    kind |= ui_kind_text;
    options |= ui_opt_batched;
    text[0] = '\0';
}

const evalue_def_t* ui_text_t::get_evalue_root() const
{
    return text_values;
}

bool ui_text_t::build()
{
    // This has to precede the test of built, because changed() is what clears that flag for a new
    // text.
    if (value_marks & ui_mark_text) {
        value_marks &= ~ui_mark_text;
        changed(ui_changed_content);
    }
    if (built) return false;
    pml_set_bounds(ui_ref_width, ui_ref_height, &rect, pml_bounds_of(options));
    (void)pml_render(text);
    (void)pml_buffer_get(&buffer, false);
    built = true;
    ++renders;
    redraw();
    return true;
}

void ui_text_t::get_bounds(ui_rect_t* out)
{
    (void)build();
    buffer.get_bounds(out);
}

void ui_text_t::handler()
{
    ui_view_t::handler();
    if (is_visible()) {
        (void)build();
        // Appearing and disappearing each need a redraw even when the rendering itself is still
        // valid.
        if (!was_shown) redraw();
        was_shown = true;
    } else if (was_shown) {
        redraw();
        was_shown = false;
    }
}

void ui_text_t::changed(u32 bits)
{
    if (bits & (ui_changed_rect | ui_changed_content)) built = false;
    ui_view_t::changed(bits);
}

void ui_text_t::notify(i32 code)
{
    if (code < 0) built = false;
    ui_view_t::notify(code);
}

void ui_text_t::offset(f32 dx, f32 dy, u32 flags)
{
    // A valid rendering is shifted along with the view when bit 0x2 is set, which saves a new one;
    // otherwise the base class handles the move.
    if (!built || !(flags & 0x2)) {
        ui_view_t::offset(dx, dy, flags);
        return;
    }
    buffer.offset(dx, dy);
    move_rendered(dx, dy, flags);
}

void ui_text_t::draw_view(ui_draw_list_t* list)
{
    // A text invalidated since the last handler call is not drawn until it is built again.
    if (was_shown && built) list->add_buffer(buffer, 0.0f, 0.0f, id, window ? window->layer : 0);
}
