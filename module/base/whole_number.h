// Floats to whole numbers where the float may be anything: a position from the camera or a file,
// a distance or an angle worked out from them. Converting a float that is not a number or lies
// beyond the integer's range is undefined, so each helper checks first and converts only a value
// the integer holds.
#pragma once

#include <cmath>

#include "tolv/types.h"

// The cell along one axis of a grid of cells cells (at least one), of a coordinate in cells from
// the grid's origin ((position - origin) / cell size): 0 at or before the first cell and for a
// value that is not a number, cells - 1 at or past the last.
inline u32 grid_cell_clamped(f32 at, u32 cells)
{
    if (!(at > 0.0f) || cells == 0) return 0;
    if (at >= static_cast<f32>(cells)) return cells - 1;
    const u32 cell = static_cast<u32>(at);
    return cell < cells ? cell : cells - 1;
}

// The whole part of v (toward zero) held within [low, high], an infinity at its end; false, with
// out unchanged, when v is not a number.
[[nodiscard]] inline bool whole_clamped(f64 v, i32 low, i32 high, i32* out)
{
    if (std::isnan(v)) return false;
    const f64 whole = std::trunc(v);
    *out = whole <= static_cast<f64>(low) ? low : whole >= static_cast<f64>(high) ? high : static_cast<i32>(whole);
    return true;
}
