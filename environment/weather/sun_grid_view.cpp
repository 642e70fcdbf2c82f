/*
 * Draws the sun colour grid from the handler's model: hour labels first, then one coloured quad
 * per cell, collected in a buffer that is kept between frames. A new rectangle or new content
 * marks the buffer stale through changed, and the next draw of the visible view builds it again.
 */
#include "environment/weather/sun_grid_view.h"

#include <cstdio>

#include "environment/weather/sun_colors_hdl.h"
#include "tolv/ui_draw.h"
#include "tolv/ui_window.h"

namespace {

// A rectangle of the model (pixels, y downward) in reference coordinates (y upward).
ui_rect_t to_ref(const sun_grid_rect_t& r)
{
    ui_rect_t out;
    out.left = static_cast<f32>(r.left);
    out.right = static_cast<f32>(r.left + r.width);
    out.top = ui_screen_y(static_cast<f32>(r.top));
    out.bottom = ui_screen_y(static_cast<f32>(r.top + r.height));
    return out;
}

}  // namespace

sun_grid_view_t::sun_grid_view_t() = default;

void sun_grid_view_t::changed(u32 bits)
{
    if (bits & (ui_changed_rect | ui_changed_content)) built = false;
    ui_view_t::changed(bits);
}

void sun_grid_view_t::build()
{
    // Set before the early returns, so a build that fails is tried again only after the next
    // change, not in each frame.
    built = true;
    buffer.clear();
    const auto* handler = window ? dynamic_cast<const sun_colors_hdl_t*>(window->get_handler()) : nullptr;
    if (!handler) return;
    const sun_grid_t& grid = handler->grid;
    for (i32 row = 0; row < sun_grid_rows; ++row) {
        // The label sits in the 20 pixels left of the first column, so column 0's cell is resized
        // and shifted to it.
        sun_grid_rect_t label = grid.cell(row, 0);
        label.width = sun_grid_label_width;
        label.left -= sun_grid_label_width;
        const ui_rect_t at = to_ref(label);
        char hour[40];
        std::snprintf(hour, sizeof hour, "<align vstyle=center>%02d</align>", row);
        pml_set_bounds(ui_ref_width, ui_ref_height, &at, 0);
        if (!pml_render(hour) || !pml_buffer_get(&buffer, true)) return;
    }
    const i32 image = buffer.push_image(sun_grid_cell_material);
    if (image < 0) return;
    for (i32 row = 0; row < sun_grid_rows; ++row) {
        for (i32 column = 0; column < sun_grid_columns; ++column) {
            u8 rgb[3];
            if (!grid.color(row, column, rgb)) continue;
            pml_quad_t q{};
            q.box = to_ref(grid.cell(row, column));
            // Opaque 0xAARRGGBB: 255, 128, 0 becomes 0xffff8000.
            q.color = 0xff000000u | (u32{rgb[0]} << 16) | (u32{rgb[1]} << 8) | u32{rgb[2]};
            q.glyph = -1;
            q.image = image;
            q.uv[2] = 1.0f;
            q.uv[3] = 1.0f;
            if (!buffer.push(q)) return;
        }
    }
}

void sun_grid_view_t::draw_view(ui_draw_list_t* list)
{
    if (!is_visible()) return;
    if (!built) build();
    // No offset, because the quads already hold absolute screen positions.
    list->add_buffer(buffer, 0.0f, 0.0f, id, window ? window->layer : 0);
}
