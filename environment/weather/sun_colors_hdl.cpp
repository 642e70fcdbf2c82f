/*
 * Turns the input of the sun colour window into changes of an edited copy of the sun data. A click
 * picks a cell and puts its colour on the sliders; a slider then writes one channel back into the
 * copy and has the grid view redrawn. setup has to run before each showing, since it clears the
 * previous answer and selection and gives the grid its area and data. Hiding the window also ends
 * in answer, which passes on the first verdict alone.
 */
#include "environment/weather/sun_colors_hdl.h"

#include <cstdio>

#include "environment/weather/sun_color_table.h"
#include "module/base/host_table.h"

namespace {

constexpr const char* column_names[sun_grid_columns] = {"Ambient", "Diffuse", "Specular"};
constexpr u32 slider_views[3] = {sun_colors_red_view, sun_colors_green_view, sun_colors_blue_view};

}  // namespace

sun_colors_hdl_t::sun_colors_hdl_t() = default;

ui_view_t* sun_colors_hdl_t::view_of(u32 view_id) const
{
    return window && window->root ? window->root->find_component(view_id, false) : nullptr;
}

// Labels go to the toolkit's value (common texts and buttons) or, for a plain text view, its
// mark-up.
void sun_colors_hdl_t::set_text(u32 view_id, const char* text)
{
    ui_view_t* view = view_of(view_id);
    if (!view) return;
    if (!view->set_value("value", text)) (void)view->set_value("text", text);
}

bool sun_colors_hdl_t::setup(sun_color_table_t* owner, const def_pool_t* source, const char* path, f32 sun_hour)
{
    table = owner;
    answered = false;
    selected_row = selected_column = -1;
    // Cells are laid out in whole screen pixels, so the view's rectangle is truncated to integers
    // here; clicks and drawing both take their positions from this area.
    if (const ui_view_t* area = view_of(sun_colors_grid_view)) {
        const ui_rect_t r = area->screen_rect();
        grid.area.left = static_cast<i32>(r.left);
        grid.area.top = static_cast<i32>(r.top);
        grid.area.width = static_cast<i32>(r.right - r.left);
        grid.area.height = static_cast<i32>(r.bottom - r.top);
        const_cast<ui_view_t*>(area)->redraw();
    }
    set_text(sun_colors_title_view, path);
    char line[sun_colors_line_size];
    std::snprintf(line, sizeof line, "Current 'sun hour': %.1f", static_cast<double>(sun_hour));
    set_text(sun_colors_hour_view, line);
    for (u32 id : slider_views) {
        auto* slider = dynamic_cast<ui_slider_t*>(view_of(id));
        if (!slider) continue;
        slider->min_value = 0;
        slider->max_value = 255;
        (void)slider->set_value(0, false);
    }
    // With the selection at -1 this shows the prompt, so it does not matter that the copy is made
    // only afterwards.
    show_selection();
    return grid.copy_from(source);
}

void sun_colors_hdl_t::show_selection()
{
    char line[sun_colors_line_size];
    u8 rgb[3] = {0, 0, 0};
    // Failure means no valid cell is selected, which also keeps the column_names index below in
    // range. Row 7, column 1 with 255, 128, 0 reads "07 Diffuse: 255 128 0".
    if (!grid.color(selected_row, selected_column, rgb)) {
        set_text(sun_colors_cell_view, "Pick a cell");
        return;
    }
    std::snprintf(line, sizeof line, "%02d %s: %u %u %u", selected_row, column_names[selected_column], rgb[0], rgb[1],
                  rgb[2]);
    set_text(sun_colors_cell_view, line);
}

bool sun_colors_hdl_t::select(i32 row, i32 column)
{
    u8 rgb[3];
    if (!grid.color(row, column, rgb)) return false;
    selected_row = row;
    selected_column = column;
    for (int i = 0; i < 3; ++i)
        if (auto* slider = dynamic_cast<ui_slider_t*>(view_of(slider_views[i]))) (void)slider->set_value(rgb[i], false);
    show_selection();
    return true;
}

bool sun_colors_hdl_t::click_grid(f32 x, f32 y)
{
    i32 row = 0;
    i32 column = 0;
    const i32 px = static_cast<i32>(x);
    // Only y needs converting: the grid counts pixels downward, the reference screen upward.
    const i32 py = static_cast<i32>(ui_screen_y(y));
    return grid.cell_at(px, py, &row, &column) && select(row, column);
}

void sun_colors_hdl_t::answer(bool ok)
{
    if (answered) return;
    // Marked before the window is hidden, because on_whide answers Cancel and must find the OK
    // already given.
    answered = true;
    if (table) (void)table->finish_edit(grid.pool, ok);
    if (window_item) (void)ui_whide(window_item);
}

bool sun_colors_hdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool handled = basehdl_t::handle(view, code, param);
    if (!view) return handled;
    if (view->id == sun_colors_grid_view && code == ui_act_mouse_down && param) return click_grid(param->mouse.x, param->mouse.y);
    if (code != ui_act_activate) return handled;
    if (view->id == sun_colors_ok_view || view->id == sun_colors_cancel_view) {
        answer(view->id == sun_colors_ok_view);
        return true;
    }
    for (int i = 0; i < 3; ++i) {
        if (view->id != slider_views[i] || !param) continue;
        u8 rgb[3];
        // The colour is read back from the copy, so the two channels not moved keep their values;
        // without a selected cell the slider event is consumed and changes nothing.
        if (!grid.color(selected_row, selected_column, rgb)) return true;
        const i32 v = param->value;
        rgb[i] = static_cast<u8>(v < 0 ? 0 : v > 255 ? 255 : v);
        (void)grid.set_color(selected_row, selected_column, rgb);
        if (ui_view_t* area = view_of(sun_colors_grid_view)) area->changed(ui_changed_content);
        show_selection();
        return true;
    }
    return handled;
}

void sun_colors_hdl_t::on_wshow()
{
    basehdl_t::on_wshow();
    // A second show without a hide in between must not overwrite the saved mode with the false set
    // here.
    if (!delta_saved && host && host->inp_mouse_reports_delta && host->inp_set_mouse_reports_delta) {
        saved_delta = host->inp_mouse_reports_delta();
        delta_saved = true;
        host->inp_set_mouse_reports_delta(false);
    }
}

// Hidden by any means but OK: the edit is cancelled, so nothing is written.
void sun_colors_hdl_t::on_whide()
{
    answer(false);
    restore_mouse();
    basehdl_t::on_whide();
}

void sun_colors_hdl_t::on_wdestroy()
{
    restore_mouse();
    basehdl_t::on_wdestroy();
}

void sun_colors_hdl_t::restore_mouse()
{
    if (!delta_saved) return;
    // Cleared first, so hiding and then destroying the window restores the mode once.
    delta_saved = false;
    if (host && host->inp_set_mouse_reports_delta) host->inp_set_mouse_reports_delta(saved_delta);
}
