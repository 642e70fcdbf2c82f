// The cells of a server's uniform ground grid that the current view may reach: the box around the
// camera and the four far corners of the view, widened by one cell along x and z and clamped to
// the level bounds. The static model server and the plant server walk these cells when they draw.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

// Inclusive cell ranges along x (columns) and z (rows); the index is row x cells_x + column.
struct view_cell_range_t {
    u32 x0 = 0, x1 = 0;
    u32 z0 = 0, z1 = 0;
};

// The cell index along one axis of a coordinate: trunc((v - origin) / size), clamped into
// [0, cells); 0 for a coordinate that is not a number.
u32 grid_clamped_index(f32 v, f32 origin, i32 size, u32 cells);

// The range of cells under the view volume of the current view and camera (gfx_view_get,
// gfx_camera_matrix); false when the widened box misses the level bounds or the grid is empty.
bool view_cell_range(const vec3& bounds_min, const vec3& bounds_max, i32 grid_size, u32 cells_x, u32 cells_z,
                     view_cell_range_t* out);

class cd_geo_t;

// The collision grid's debug lines within range of the eye, when the text of g_colbox starts
// with '1'.
void grid_debug_view(cd_geo_t* grid, const char* g_colbox, const vec3& eye, f32 range);
