/*
 * Finds the antler source behind a bridge slot or item and draws antlers through it, one matrix
 * push and pop per drawn side.
 */
#include "ai/body/antler_source.h"

#include "module/module.h"
#include "tolv/c_item.h"
#include "tolv/entity_base.h"
#include "tolv/gfx_view.h"
#include "module/base/host_table.h"

antler_source_t* antler_source_of(c_item_t* antler_server)
{
    // The static_cast is unchecked, so data must point to an entity_base_t; the dynamic_cast then
    // turns an entity of another kind into null.
    auto* entity = antler_server ? static_cast<entity_base_t*>(antler_server->data) : nullptr;
    return entity ? dynamic_cast<antler_source_t*>(entity) : nullptr;
}

antler_source_t* antler_source_of(const game_bridge_t* bridge)
{
    return bridge ? antler_source_of(bridge->get(slot_antler_server)) : nullptr;
}

void draw_antlers_at_bones(antler_source_t* source, psm_t* psm, antler_t* const* antlers, const i32* bones,
                           u32 sides, game_world_t* world)
{
    if (!source || !world) return;
    for (u32 side = 0; side < sides; ++side) {
        if (!antlers[side]) continue;
        mat4 bone = mat4::identity();
        mat4 inverse = mat4::identity();
        // Bone -1 skips these reads and keeps both matrices identity. A failure skips this side
        // before its push, so the other side still draws.
        if (bones[side] >= 0 && (!psm || !host->psm_bone_get_matrix(psm, bones[side], &bone) || !mat4_invert(&bone, &inverse)))
            continue;
        if (!gfx_push_mult(&bone.m[0][0], &inverse.m[0][0])) continue;
        source->draw_antler(antlers[side], world);
        (void)gfx_pop();
    }
}
