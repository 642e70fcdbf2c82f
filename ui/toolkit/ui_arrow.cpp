/*
 * Turns a material quad about a pivot texel by an angle worked out from a value within a range. A
 * content change measures the material, at init or when handler() finds its mark, and draw_view()
 * draws nothing until that size is known. The numbers need no such step: angle() and draw_view()
 * read them afresh at each draw.
 */
#include "ui/toolkit/ui_arrow.h"

#include <cmath>

#include "tolv/ui_draw.h"
#include "tolv/ui_window.h"

namespace {

// The last record leads into the view's own chain, so the inherited values stay reachable.
const evalue_def_t arrow_values[] = {
    {"min", "-90", ev_float, 0, sizeof(f32), ev_field<&ui_arrow_t::min>, nullptr, nullptr, &arrow_values[1]},
    {"max", "90", ev_float, 0, sizeof(f32), ev_field<&ui_arrow_t::max>, nullptr, nullptr, &arrow_values[2]},
    {"value", "0", ev_float, 0, sizeof(f32), ev_field<&ui_arrow_t::value>, nullptr, nullptr, &arrow_values[3]},
    {"range", "100", ev_float, 0, sizeof(f32), ev_field<&ui_arrow_t::range>, nullptr, nullptr, &arrow_values[4]},
    {"material", "", ev_string, 0, ui_path_size, ev_field<&ui_arrow_t::material>, &ui_mark_ops<ui_mark_arrow_material>,
     nullptr, &arrow_values[5]},
    {"xref_pos", "0", ev_int, 0, sizeof(i32), ev_field<&ui_arrow_t::xref_pos>, nullptr, nullptr, &arrow_values[6]},
    {"yref_pos", "0", ev_int, 0, sizeof(i32), ev_field<&ui_arrow_t::yref_pos>, nullptr, nullptr, ui_view_value_chain},
};

f32 clamp(f32 v, f32 low, f32 high)
{
    return v < low ? low : v > high ? high : v;
}

constexpr f32 degrees = 3.14159265358979f / 180.0f;

}  // namespace

ui_arrow_t::ui_arrow_t()
{
    material[0] = '\0';
}

const evalue_def_t* ui_arrow_t::get_evalue_root() const
{
    return arrow_values;
}

// The value's share of the range runs from min to max, and the sign is turned at the end. With the
// defaults, value 0 gives 90, 50 gives 0 and 100 gives -90. A zero range counts as share 0, which
// avoids the division and leaves -min.
f32 ui_arrow_t::angle() const
{
    return -((range != 0.0f ? value / range : 0.0f) * (max - min) + min);
}

f32 ui_arrow_t::set_min(f32 v)
{
    const f32 old = min;
    min = clamp(v, 0.0f, 360.0f);
    return old;
}

f32 ui_arrow_t::set_max(f32 v)
{
    const f32 old = max;
    max = clamp(v, 0.0f, 360.0f);
    return old;
}

f32 ui_arrow_t::set_value(f32 v)
{
    const f32 old = value;
    value = clamp(v, 0.0f, range);
    return old;
}

f32 ui_arrow_t::set_range(f32 v)
{
    const f32 old = range;
    range = v;
    return old;
}

void ui_arrow_t::set_color(u32 c)
{
    color = c;
}

void ui_arrow_t::material_changed(u32 bits)
{
    if (bits & ui_changed_content) material_known = ui_material_size(material, &material_w, &material_h);
    ui_view_t::changed(bits);
}

i32 ui_arrow_t::init(i32 stage)
{
    const i32 base = ui_view_t::init(stage);
    // The size must be taken once here, since draw_view() draws nothing while material_known is
    // false.
    if (base == 0 && stage == 0) material_changed(ui_changed_content);
    return base;
}

void ui_arrow_t::handler()
{
    ui_view_t::handler();
    if (value_marks & ui_mark_arrow_material) {
        value_marks &= ~ui_mark_arrow_material;
        material_changed(ui_changed_content);
    }
}

// The quad runs from -xref_pos to w - xref_pos across and from yref_pos - h to yref_pos up, so
// that the pivot texel lies on the view's centre; it turns by angle() about it.
void ui_arrow_t::draw_view(ui_draw_list_t* list)
{
    if (!is_visible() || !material_known) return;
    const f32 w = static_cast<f32>(material_w);
    const f32 h = static_cast<f32>(material_h);
    // A 32 by 64 material with its pivot at 16, 60 gives left -16, right 16, top 60 and bottom -4.
    const f32 left = static_cast<f32>(-xref_pos);
    const f32 right = w - static_cast<f32>(xref_pos);
    const f32 top = static_cast<f32>(yref_pos);
    const f32 bottom = static_cast<f32>(yref_pos) - h;
    const f32 px[4] = {left, right, right, left};
    const f32 py[4] = {top, top, bottom, bottom};
    const f32 a = angle() * degrees;
    const f32 c = std::cos(a);
    const f32 s = std::sin(a);
    const f32 cx = rect.left + rect.width() * 0.5f;
    const f32 cy = rect.bottom + rect.height() * 0.5f;
    f32 x[4];
    f32 y[4];
    // At 90 degrees c is about 0 and s is 1, so a corner at (10, 0) lands at (cx, cy + 10).
    for (int i = 0; i < 4; ++i) {
        x[i] = cx + px[i] * c - py[i] * s;
        y[i] = cy + px[i] * s + py[i] * c;
    }
    list->add_turned(x, y, material, color, id, window ? window->layer : 0);
}
