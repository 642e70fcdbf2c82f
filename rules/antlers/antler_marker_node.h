// A display-list node that opens (push) or closes (pop) the bracket of a tine: what a push keeps,
// the matching pop restores. Two shared instances serve every antler.
#pragma once

#include "rules/antlers/antler_node.h"

class antler_marker_node_t final : public antler_node_t {
public:
    bool push;   // true: keep the transform; false: restore the one kept last

    static const antler_marker_node_t push_marker;
    static const antler_marker_node_t pop_marker;

    void draw(game_world_t* world, const r_shader_inst_t* material) const override;
    void measure(antler_walker_t* walker, antler_side_score_t* side) const override;

private:
    explicit constexpr antler_marker_node_t(bool opens) : push(opens) {}
};
