#include "ui/toolkit/ui_tooltip.h"

#include <cmath>

#include "tolv/ui_window.h"

ui_tooltip_t::ui_tooltip_t() = default;

// After the text renders, its bounds without the shift are held against the screen: a left
// edge below 0 moves it right, else a right edge beyond the width moves it left; the same
// upward and downward. Shifts fall on whole pixels.
void ui_tooltip_t::handler()
{
    const bool rendered = !built;
    ui_text_t::handler();
    if (!built || buffer.count == 0) return;
    if (rendered) shift_x = shift_y = 0.0f;   // a new rendering carries no shift
    ui_rect_t b = buffer.bounds;
    b.offset(-shift_x, -shift_y);
    f32 x = 0.0f;
    f32 y = 0.0f;
    if (b.left < 0.0f) x = -b.left;
    else if (b.right > ui_ref_width) x = ui_ref_width - b.right;
    if (b.bottom < 0.0f) y = -b.bottom;
    else if (b.top > ui_ref_height) y = ui_ref_height - b.top;
    f32 sw = ui_ref_width;
    f32 sh = ui_ref_height;
    ui_screen_size(&sw, &sh);
    const f32 px = ui_ref_width / sw;    // reference units per screen pixel
    const f32 py = ui_ref_height / sh;
    x = std::round(x / px) * px;
    y = std::round(y / py) * py;
    if (x == shift_x && y == shift_y) return;
    buffer.offset(x - shift_x, y - shift_y);
    shift_x = x;
    shift_y = y;
    redraw();
}
