// The sun colour window's grid as a model, apart from any drawing: 25 rows (hours 0 to 24) by
// three columns (ambient, diffuse, specular) laid over the grid area, the cell under a point,
// and the colours of the edited copy of the sun data file. Positions are whole pixels with x to
// the right and y downward; the grid area's height holds 24 rows, so hour 24 lies just below it.
#pragma once

#include "tolv/types.h"

class def_pool_t;

constexpr i32 sun_grid_rows = 25;          // hours 0 to 24
constexpr i32 sun_grid_columns = 3;        // ambient, diffuse, specular
constexpr i32 sun_grid_label_width = 20;   // pixels of the hour labels left of the cells
constexpr i32 sun_grid_area_rows = 24;     // rows the area's height is divided into

// The key of each column in the sun_data object: "amb", "diff", "spec".
extern const char* const sun_grid_keys[sun_grid_columns];

struct sun_grid_rect_t {
    i32 left = 0;     // pixels
    i32 top = 0;      // pixels, y downward
    i32 width = 0;
    i32 height = 0;
};

class sun_grid_t {
public:
    def_pool_t* pool = nullptr;    // owned: the edited copy of the sun data file; null until copied
    sun_grid_rect_t area;          // the grid area
    bool changed = false;          // a cell was set since the copy was made

    sun_grid_t() = default;
    ~sun_grid_t();
    sun_grid_t(const sun_grid_t&) = delete;
    sun_grid_t& operator=(const sun_grid_t&) = delete;

    // cw = (width - 20) / 3 and rh = height / 24, integer divisions.
    i32 column_width() const;
    i32 row_height() const;
    // The cell of an hour and a column; row i's top is area.top + i x rh.
    sun_grid_rect_t cell(i32 row, i32 column) const;
    // The cell under a point of the area, right of the label column; false outside the area, on
    // the labels and beyond the third column.
    bool cell_at(i32 x, i32 y, i32* row, i32* column) const;
    // A cell's colour rounded to bytes (r, g, b); components outside 0..255 are clamped. False
    // for a cell outside the grid; an entry the file lacks reads as black.
    bool color(i32 row, i32 column, u8* rgb) const;

    // Replaces the copy with a copy of source's objects (inherited keys resolved). False when
    // the host has no memory for it (reported by the pool); the grid is then empty.
    bool copy_from(const def_pool_t* source);
    // Stores the colour as reals into the column's key of that hour in the sun_data object (made
    // when missing). False for a cell outside the grid, without a copy, or without memory.
    bool set_color(i32 row, i32 column, const u8* rgb);
};
