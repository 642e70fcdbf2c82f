#include "world/map/xform_block.h"

#include "world/collision/cd_rot3.h"

namespace {

// rotation^-1 * tensor * rotation for a rotation without translation (row matrices): the
// upper 3x3 block turned both ways, the fourth row and column carried by the rotation alone.
mat4 turned_tensor(const cd_rot3_t& r, const mat4& t)
{
    // a = inv_rotation * t: the rows of t mixed by the transposed rotation, the fourth row kept.
    mat4 a = t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) a.m[i][j] = r.row[0][i] * t.m[0][j] + r.row[1][i] * t.m[1][j] + r.row[2][i] * t.m[2][j];
    // a * rotation: the first three columns mixed by the rotation, the fourth column kept.
    mat4 out = a;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) out.m[i][j] = a.m[i][0] * r.row[0][j] + a.m[i][1] * r.row[1][j] + a.m[i][2] * r.row[2][j];
    return out;
}

}  // namespace

void xform_block_update_matrices(xform_block_t* block)
{
    block->orientation.normalize();
    const cd_rot3_t r(block->orientation);
    r.get_matrix_pair(&block->rotation, &block->inv_rotation);
    // A row vector in the world is carried into the body frame by inv_rotation, weighted by
    // the body-frame tensor and carried back by rotation.
    block->world_inertia = turned_tensor(r, block->inertia);
    block->world_inv_inertia = turned_tensor(r, block->inv_inertia);
}
