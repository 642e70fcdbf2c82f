/*
 * Boxes the eye together with the four corners of the far plane and turns that box into a
 * rectangle of grid cells. Both functions that give indices measure from the level's lower corner,
 * so column 0 and row 0 start there. Height is carried along in the vectors but has no say in the
 * result, as the cells are laid out along x and z alone.
 */
#include "environment/scenery/view_cells.h"

#include <cmath>

#include "module/base/whole_number.h"
#include "module/module.h"
#include "world/world.h"
#include "tolv/gfx_view.h"

namespace {

constexpr f32 deg_to_rad = 0.017453292519943295f;

}  // namespace

u32 grid_clamped_index(f32 v, f32 origin, i32 size, u32 cells)
{
    return grid_cell_clamped((v - origin) / static_cast<f32>(size), cells);
}

bool view_cell_range(const vec3& bounds_min, const vec3& bounds_max, i32 grid_size, u32 cells_x, u32 cells_z,
                     view_cell_range_t* out)
{
    if (grid_size <= 0 || cells_x == 0 || cells_z == 0) return false;
    const f32* cam = gfx_camera_matrix();
    const vec3 eye(cam[12], cam[13], cam[14]);
    const vec3 ax(cam[0], cam[1], cam[2]), ay(cam[4], cam[5], cam[6]), az(cam[8], cam[9], cam[10]);
    const gfx_view_t* view = gfx_view_get();
    // fov is the full horizontal angle in degrees. With fov 90 and far_clip 1000, half_w is
    // tan(45) x 1000 = 1000; an 800 x 600 view then gives half_h = 750.
    const f32 half_w = std::tan(view->fov * 0.5f * deg_to_rad) * view->far_clip;
    const f32 half_h = view->width > 0 ? half_w * static_cast<f32>(view->height) / static_cast<f32>(view->width) : half_w;
    vec3 lo = eye, hi = eye;
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2) {
            // The camera looks along its -z axis: the far plane lies behind +z.
            const vec3 corner = eye - az * view->far_clip + ax * (half_w * sx) + ay * (half_h * sy);
            lo = vec3::min(lo, corner);
            hi = vec3::max(hi, corner);
        }
    const f32 g = static_cast<f32>(grid_size);
    // With cells of 100 and a level starting at 0, a box from 250 to 430 widens to 150..530, which
    // gives cells 1 to 5.
    lo = vec3::max(lo - vec3(g, 0.0f, g), bounds_min);
    hi = vec3::min(hi + vec3(g, 0.0f, g), bounds_max);
    // A box wholly outside the level comes out of the clamping with lo above hi. The negated form
    // also refuses a NaN that gets this far.
    if (!(lo.x <= hi.x && lo.z <= hi.z)) return false;
    out->x0 = grid_clamped_index(lo.x, bounds_min.x, grid_size, cells_x);
    out->x1 = grid_clamped_index(hi.x, bounds_min.x, grid_size, cells_x);
    out->z0 = grid_clamped_index(lo.z, bounds_min.z, grid_size, cells_z);
    out->z1 = grid_clamped_index(hi.z, bounds_min.z, grid_size, cells_z);
    return true;
}

void grid_debug_view(cd_geo_t* grid, const char* g_colbox, const vec3& eye, f32 range)
{
    if (!grid || !g_colbox || g_colbox[0] != '1') return;
    cd_draw_rec_t rec;
    rec.view_point = &eye;
    rec.range = range;
    cd_geo_t::debug_draw(static_cast<gfx_fbuffer_t*>(game_get_render_context()), grid, &rec);
}
