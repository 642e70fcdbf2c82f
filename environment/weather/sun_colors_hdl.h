// Handler of the sun colour window ("/ui/sun_colors.esc"); registered as "ui.handler.sun_colors".
// It keeps the grid model on an edited copy of the sun data file, selects the cell the grid view
// reports a click on, lets the three sliders (red, green, blue) set the selected cell's colour,
// and answers OK or Cancel to the sun colour table. While shown it takes the input alone and the
// host's relative mouse reporting is off.
#pragma once

#include "environment/weather/sun_grid.h"
#include "ui/toolkit/toolkit.h"

class sun_color_table_t;

constexpr u32 sun_colors_ok_view = 1;
constexpr u32 sun_colors_cancel_view = 2;
constexpr u32 sun_colors_title_view = 10;     // the file path
constexpr u32 sun_colors_grid_view = 1000;    // the grid area
constexpr u32 sun_colors_hour_view = 1003;    // "Current 'sun hour': %.1f"
constexpr u32 sun_colors_cell_view = 1004;    // the selected cell: "<hour> <column>: r g b"
constexpr u32 sun_colors_red_view = 1101;     // sliders 0..255
constexpr u32 sun_colors_green_view = 1102;
constexpr u32 sun_colors_blue_view = 1103;
constexpr u32 sun_colors_line_size = 96;      // bytes of the window's text lines

class sun_colors_hdl_t : public basehdl_t {
public:
    sun_color_table_t* table = nullptr;   // borrowed: the table that opened the window; cleared
                                          //   when the table lets the window go
    sun_grid_t grid;                      // the grid model and the edited copy
    i32 selected_row = -1;                // the cell the sliders edit; -1 none
    i32 selected_column = -1;
    bool answered = false;                // OK or Cancel was given since the last setup
    bool saved_delta = false;             // the host's relative mouse reporting before showing
    bool delta_saved = false;             // saved_delta holds a value to restore

    sun_colors_hdl_t();

    // Takes a copy of the file's pool, shows the path as the title and the sun hour. False when
    // the copy cannot be made for want of memory.
    bool setup(sun_color_table_t* owner, const def_pool_t* source, const char* path, f32 sun_hour);
    // Selects a cell and puts its colour on the sliders; false for no cell.
    bool select(i32 row, i32 column);
    // A click of the grid view at a point of the reference screen: selects the cell under it.
    bool click_grid(f32 x, f32 y);
    // OK (true) or Cancel: hands the answer to the table once and hides the window.
    void answer(bool ok);

    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wshow() override;
    void on_whide() override;
    void on_wdestroy() override;

private:
    ui_view_t* view_of(u32 view_id) const;
    void set_text(u32 view_id, const char* text);
    void show_selection();
    void restore_mouse();
};
