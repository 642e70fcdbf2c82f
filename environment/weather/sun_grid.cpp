/*
 * Maps between hours and columns, pixels of the grid area and colours in an owned copy of the sun
 * data pool. Drawing and clicking agree because cell and cell_at use the same integer widths.
 * Colours are read from the copy on each call, so a stored one shows at the next read; copy_from
 * has to succeed before set_color can store anything.
 */
#include "environment/weather/sun_grid.h"

#include <cmath>

#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

const char* const sun_grid_keys[sun_grid_columns] = {"amb", "diff", "spec"};

namespace {

constexpr const char* sun_data_object = "sun_data";

bool inside(i32 row, i32 column)
{
    return row >= 0 && row < sun_grid_rows && column >= 0 && column < sun_grid_columns;
}

u8 to_byte(f32 v)
{
    // Clamped before the cast, since converting a real outside the byte range is undefined: 127.5
    // gives 128, 300 gives 255.
    const f32 r = std::round(v);   // halves away from zero
    return static_cast<u8>(r < 0.0f ? 0.0f : r > 255.0f ? 255.0f : r);
}

}  // namespace

sun_grid_t::~sun_grid_t()
{
    delete pool;
}

i32 sun_grid_t::column_width() const
{
    return (area.width - sun_grid_label_width) / sun_grid_columns;
}

i32 sun_grid_t::row_height() const
{
    return area.height / sun_grid_area_rows;
}

sun_grid_rect_t sun_grid_t::cell(i32 row, i32 column) const
{
    sun_grid_rect_t r;
    r.left = area.left + sun_grid_label_width + column * column_width();
    r.top = area.top + row * row_height();
    r.width = column_width();
    r.height = row_height();
    return r;
}

bool sun_grid_t::cell_at(i32 x, i32 y, i32* row, i32* column) const
{
    const i32 cw = column_width();
    const i32 rh = row_height();
    // Guards the divisions below when the area is unset or too small.
    if (cw <= 0 || rh <= 0) return false;
    if (x < area.left + sun_grid_label_width || x >= area.left + area.width) return false;
    if (y < area.top || y >= area.top + area.height) return false;
    const i32 c = (x - area.left - sun_grid_label_width) / cw;
    const i32 r = (y - area.top) / rh;
    // Refuses leftover pixels: a width of 321 gives columns of 100, so x 320 from the left edge
    // computes column 3.
    if (!inside(r, c)) return false;
    *row = r;
    *column = c;
    return true;
}

bool sun_grid_t::color(i32 row, i32 column, u8* rgb) const
{
    if (!inside(row, column)) return false;
    f32 v[3] = {0.0f, 0.0f, 0.0f};
    const def_obj_t* data = pool ? static_cast<const def_pool_t*>(pool)->find(sun_data_object) : nullptr;
    if (data) (void)data->get_point(sun_grid_keys[column], v, row);
    for (int i = 0; i < 3; ++i) rgb[i] = to_byte(v[i]);
    return true;
}

bool sun_grid_t::copy_from(const def_pool_t* source)
{
    delete pool;
    pool = new def_pool_t();
    changed = false;
    if (!pool) return false;
    // A result short of the source's count means a partial copy, which is dropped; a null source
    // leaves an empty pool and succeeds.
    if (source && source->list_to(pool) != source->count()) {
        delete pool;
        pool = nullptr;
        return false;
    }
    return true;
}

bool sun_grid_t::set_color(i32 row, i32 column, const u8* rgb)
{
    if (!inside(row, column) || !pool) return false;
    def_obj_t* data = pool->find(sun_data_object, -1, true);
    if (!data) return false;
    const f32 v[3] = {static_cast<f32>(rgb[0]), static_cast<f32>(rgb[1]), static_cast<f32>(rgb[2])};
    if (!data->set_point(sun_grid_keys[column], v, row)) return false;
    changed = true;
    return true;
}
