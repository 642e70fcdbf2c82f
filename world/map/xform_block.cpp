#include "world/map/xform_block.h"

#include "world/collision/cd_lanes.h"

namespace {

// rotation^-1 * tensor * rotation for a rotation without translation (row matrices): the
// upper 3x3 block turned both ways, the fourth row and column carried by the rotation alone.
void turned_tensor(const cd_rot_lanes_t& r, const mat4& t, mat4* out)
{
    // a = inv_rotation * t: the rows of t mixed by the transposed rotation (row i takes the
    // weights of column i), the fourth row kept.
    const cd_lanes_t t0 = cd_load_row(t, 0), t1 = cd_load_row(t, 1), t2 = cd_load_row(t, 2);
    cd_lanes_t a[4];
    for (int i = 0; i < 3; ++i) a[i] = cd_mix3(r.col[i], t0, t1, t2);
    a[3] = cd_load_row(t, 3);
    // a * rotation: the first three columns mixed by the rotation, the fourth column kept.
    for (int i = 0; i < 4; ++i) cd_store_row(out, i, cd_xyz_w(cd_mix3(a[i], r.row[0], r.row[1], r.row[2]), a[i]));
}

}  // namespace

void xform_block_update_matrices(xform_block_t* block)
{
    block->orientation.normalize();
    xform_block_build_matrices(block);
}

void xform_block_build_matrices(xform_block_t* block)
{
    const cd_rot_lanes_t r(block->orientation);
    const cd_lanes_t last = cd_lanes(0.0f, 0.0f, 0.0f, 1.0f);
    for (int i = 0; i < 3; ++i) {
        cd_store_row(&block->rotation, i, r.row[i]);
        cd_store_row(&block->inv_rotation, i, r.col[i]);
    }
    cd_store_row(&block->rotation, 3, last);
    cd_store_row(&block->inv_rotation, 3, last);
    // A row vector in the world is carried into the body frame by inv_rotation, weighted by
    // the body-frame tensor and carried back by rotation.
    turned_tensor(r, block->inertia, &block->world_inertia);
    turned_tensor(r, block->inv_inertia, &block->world_inv_inertia);
}
