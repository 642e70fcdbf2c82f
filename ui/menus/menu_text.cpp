#include "ui/menus/menu_text.h"

#include <cstdio>
#include <cstring>

namespace {

void set_shown(ui_view_t* view, const char* text)
{
    if (!view->set_value("value", text)) (void)view->set_value("text", text);
}

// Whether the text view draws its text on one line inside its rectangle.
bool on_one_line(ui_view_t* view)
{
    auto* text = dynamic_cast<ui_text_t*>(view);
    if (!text) return true;
    ui_rect_t bounds;
    text->get_bounds(&bounds);   // applies the look and renders
    constexpr f32 slack = 1.0f;  // reference units a glyph may touch the edge by
    const ui_rect_t& r = view->rect;
    const f32 left = r.left < r.right ? r.left : r.right, right = r.left < r.right ? r.right : r.left;
    const f32 bottom = r.bottom < r.top ? r.bottom : r.top, top = r.bottom < r.top ? r.top : r.bottom;
    if (right - left < 1.0f) return true;   // not laid out: nothing to measure against
    i32 line = -1;
    for (u32 i = 0; i < text->buffer.count; ++i) {
        const pml_quad_t& q = text->buffer.quads[i];
        if (q.hidden || q.glyph <= ' ') continue;
        if (line < 0) line = q.line;
        if (q.line != line || q.box.left < left - slack || q.box.right > right + slack || q.box.bottom < bottom - slack ||
            q.box.top > top + slack)
            return false;
    }
    return true;
}

}  // namespace

void menu_text_on_one_line(ui_view_t* view, const char* text)
{
    if (!view) return;
    set_shown(view, text);
    if (on_one_line(view)) return;
    // The longest beginning that fits, found by halving the interval of lengths.
    const auto shown = [&](u32 length) {
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xc0) == 0x80) --length;
        char cut[menu_line_size];
        (void)std::snprintf(cut, sizeof cut, "%.*s...", static_cast<int>(length), text);
        set_shown(view, cut);
        return on_one_line(view);
    };
    u32 good = 0;
    u32 bad = static_cast<u32>(std::strlen(text));
    if (bad > menu_line_size - 4) bad = menu_line_size - 4;
    while (good + 1 < bad) {
        const u32 mid = (good + bad) / 2;
        if (shown(mid)) good = mid;
        else bad = mid;
    }
    (void)shown(good);
}
