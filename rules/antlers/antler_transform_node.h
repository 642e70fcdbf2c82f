// A display-list node that carries what follows by a matrix: the antler's root transform or an
// anchor bone's matrix.
#pragma once

#include "rules/antlers/antler_node.h"
#include "tolv/vmath.h"

class antler_transform_node_t final : public antler_node_t {
public:
    axial_t transform;   // the matrix and its inverse (identity when the matrix has none)

    explicit antler_transform_node_t(const mat4& matrix);

    // Multiplies the current graphics matrix by the node's, in the local frame.
    void draw(game_world_t* world, const r_shader_inst_t* material) const override;
    void measure(antler_walker_t* walker, antler_side_score_t* side) const override;
};
