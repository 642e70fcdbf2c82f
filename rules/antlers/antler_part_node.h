// A display-list node that places one part model at the current transform.
#pragma once

#include "rules/antlers/antler_node.h"

class antler_part_t;

class antler_part_node_t final : public antler_node_t {
public:
    const antler_part_t* part;   // borrowed from the parts cache entry, which outlives the antler

    explicit antler_part_node_t(const antler_part_t* placed) : part(placed) {}

    // Queues the part's model with the material in place of every part's own.
    void draw(game_world_t* world, const r_shader_inst_t* material) const override;
    // Adds the part's length under the walker's frame to the side record by the part's kind.
    void measure(antler_walker_t* walker, antler_side_score_t* side) const override;
};
