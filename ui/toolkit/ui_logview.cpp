/*
 * Composes the visible part of the host's message history into one PML buffer and submits that
 * buffer at draw time. The handler paces this: it rebuilds at once when the view becomes visible,
 * then whenever refresh_timer runs out, while drawing just reads the finished page. was_shown ties
 * the two together: a rebuild sets it and a hidden frame clears it.
 */
#include "ui/toolkit/ui_logview.h"

#include <cmath>

#include "module/base/host_table.h"
#include "tolv/ui_draw.h"
#include "tolv/ui_window.h"
#include "tolv/pml_clip.h"

namespace {

const evalue_def_t logview_values[] = {
    {"offset", "0", ev_int, 0, sizeof(i32), ev_field<&ui_logview_t::offset>, nullptr, nullptr, &logview_values[1]},
    {"tab", "-1", ev_int, ev_hidden, sizeof(i32), ev_field<&ui_logview_t::tab>, nullptr, nullptr, ui_view_value_chain},
};

const char* const more_marker = "\r**** more ****";

}  // namespace

ui_logview_t::ui_logview_t()
{
    kind |= ui_kind_logview;
    options = static_cast<u8>((options | 0x1) & ~0x2);
    eflags = 0;
}

const evalue_def_t* ui_logview_t::get_evalue_root() const
{
    return logview_values;
}

void ui_logview_t::rebuild()
{
    const pml_font_t* font = pml_font();
    const f32 a = font->above;
    const f32 b = font->below;
    const i32 count = host->message_history_count ? host->message_history_count() : 0;
    // A history shorter than offset pulls it back to the last line: with 10 lines, offset 15
    // becomes 9. The clamped value is stored, so it stays when more lines arrive.
    if (count == 0 || offset < 0) offset = 0;
    else if (offset >= count) offset = count - 1;
    page.clear();
    f32 down = 0.0f;   // from the view's top to the current line's top
    const f32 room = rect.height();
    bool marker = offset > 0;   // newer lines exist above the chosen one
    i32 index = offset;
    while (down < room) {
        const char* text;
        if (marker) {
            text = more_marker;
            marker = false;
        } else {
            if (index >= count) break;
            text = host->message_history(index++, nullptr);
        }
        pml_set_bounds(ui_ref_width, ui_ref_height, &rect, pml_bounds_of(options));
        (void)pml_render(text ? text : "");
        (void)pml_buffer_get(&line, false);
        line.offset(0.0f, -std::floor(down));
        line.clip(rect);   // the last line is cut at the view's bottom, its descenders with it
        (void)page.append(line);
        // Empty text still advances by one font line (a + b), so a null or blank history entry
        // cannot hold the loop in place.
        const f32 height = line.count ? line.bounds.top - line.bounds.bottom + b : 0.0f;
        down += height > a + b ? height : a + b;
    }
    ++rebuilds;
    redraw();
    was_shown = true;
}

void ui_logview_t::handler()
{
    ui_view_t::handler();
    if (!is_visible()) {
        // Asks for one redraw on the frame the view disappears; later hidden frames ask for none.
        if (was_shown) redraw();
        was_shown = false;
        return;
    }
    refresh_timer -= host->sys_get_lastdelta();
    if (was_shown && refresh_timer > 0.0f) return;
    refresh_timer = ui_log_refresh;
    rebuild();
}

void ui_logview_t::draw_view(ui_draw_list_t* list)
{
    if (was_shown && is_visible()) list->add_buffer(page, 0.0f, 0.0f, id, window ? window->layer : 0);
}
