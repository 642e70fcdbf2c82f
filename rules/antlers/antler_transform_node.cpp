/*
 * Applies a fixed matrix to whatever follows in the display list: draw changes the graphics
 * matrix, measure the walker's frame.
 */
#include "rules/antlers/antler_transform_node.h"

#include "rules/antlers/antler_walker.h"
#include "tolv/gfx_view.h"

antler_transform_node_t::antler_transform_node_t(const mat4& matrix)
{
    transform.m = matrix;
    if (!mat4_invert(&matrix, &transform.inv)) transform.inv = mat4::identity();   // a zero scale
}

void antler_transform_node_t::draw(game_world_t* world, const r_shader_inst_t* material) const
{
    (void)world, (void)material;
    mat4 current;
    const f32* now = gfx_world_matrix();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) current.m[r][c] = now[r * 4 + c];
    // The node's matrix is the left factor and the current one the right; swapping them would
    // change the result.
    const mat4 carried = transform.m * current;
    gfx_world_load(&carried.m[0][0]);
}

void antler_transform_node_t::measure(antler_walker_t* walker, antler_side_score_t* side) const
{
    (void)side;
    walker->mult(transform);
}
