/*
 * Queues a part's model for drawing and reports its length for scoring. Both passes only read the
 * part; the transform in force comes from the nodes that precede this one in the display list.
 */
#include "rules/antlers/antler_part_node.h"

#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "rules/antlers/antler_part.h"
#include "rules/antlers/antler_side_score.h"
#include "rules/antlers/antler_walker.h"

namespace {

constexpr i32 max_model_parts = 32;   // parts of a part model that take the antler's material

}  // namespace

void antler_part_node_t::draw(game_world_t* world, const r_shader_inst_t* material) const
{
    if (!world || !part->model) return;
    if (!material) {
        (void)world->queue_model_parts(part->model);
        return;
    }
    const r_shader_inst_t* materials[max_model_parts];
    for (const r_shader_inst_t*& m : materials) m = material;
    // A host without this call counts as 0 parts, so the material table is still used. A model of
    // 32 parts takes it too, one of 33 does not.
    const i32 parts = host->psm_get_num_parts_item ? host->psm_get_num_parts_item(part->model) : 0;
    if (parts > max_model_parts) {
        (void)world->queue_model_parts(part->model);   // more parts than the table: their own materials
        return;
    }
    (void)world->queue_model_parts(part->model, materials);
}

void antler_part_node_t::measure(antler_walker_t* walker, antler_side_score_t* side) const
{
    side->add_part(part->kind(), part->length_under(walker->frame.m));
}
