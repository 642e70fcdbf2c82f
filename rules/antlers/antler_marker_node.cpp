/*
 * Brackets a branch of the display list: the push marker saves the current transform and the pop
 * marker restores it, on the graphics stack when drawing and on the walker when measuring.
 */
#include "rules/antlers/antler_marker_node.h"

#include "rules/antlers/antler_walker.h"
#include "tolv/gfx_view.h"

const antler_marker_node_t antler_marker_node_t::push_marker(true);
const antler_marker_node_t antler_marker_node_t::pop_marker(false);

void antler_marker_node_t::draw(game_world_t* world, const r_shader_inst_t* material) const
{
    (void)world, (void)material;
    if (push) {
        // Multiplying by identity leaves the current transform unchanged.
        const mat4 none = mat4::identity();
        (void)gfx_push_mult(&none.m[0][0], &none.m[0][0]);
    } else {
        (void)gfx_pop();
    }
}

void antler_marker_node_t::measure(antler_walker_t* walker, antler_side_score_t* side) const
{
    (void)side;
    if (push) {
        (void)walker->push();
    } else {
        walker->pop();
    }
}
