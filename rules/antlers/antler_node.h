// One entry of an antler's display list: drawn in list order every frame, walked in list order
// once by the measuring code. Nodes live in their antler's block allocator (the markers are
// shared statics) and are never destroyed one by one, so they own nothing.
#pragma once

struct r_shader_inst_t;
class antler_side_score_t;
class antler_walker_t;
class game_world_t;

class antler_node_t {
public:
    // Draws at the current graphics transform with the antler's material (null: the parts' own).
    virtual void draw(game_world_t* world, const r_shader_inst_t* material) const = 0;
    // Moves the walker's frame or adds a part's length to the side record.
    virtual void measure(antler_walker_t* walker, antler_side_score_t* side) const = 0;

protected:
    antler_node_t() = default;
    ~antler_node_t() = default;
};
