#include "world/map/xform_block.h"

void xform_block_update_matrices(xform_block_t* block)
{
    block->orientation.normalize();
    block->orientation.get_matrix_pair(&block->rotation, &block->inv_rotation);
    // A row vector in the world is carried into the body frame by inv_rotation, weighted by
    // the body-frame tensor and carried back by rotation.
    block->world_inertia = block->inv_rotation * block->inertia * block->rotation;
    block->world_inv_inertia = block->inv_rotation * block->inv_inertia * block->rotation;
}
