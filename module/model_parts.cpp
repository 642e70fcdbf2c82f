/*
 * Submits the parts of a model for drawing, either to a queue table the caller chooses or to the
 * running world's queues. An instance is first locked to reach the model it holds, which then
 * takes the same path as a plain model item. The queue functions return the number of parts
 * queued, so 0 covers null arguments and failed locks alike.
 */
#include "module/model_parts.h"

#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/game_bridge.h"
#include "render/render.h"
#include "tolv/gfx_view.h"
#include "tolv/render_queue.h"

c_item_t* instance_model_of(void* instance_data)
{
    return instance_data ? static_cast<pba_inst_t*>(instance_data)->psm_inst : nullptr;
}

// Each part's queue keeps its own copy of the world matrix: queues of one table are flushed
// one by one, so a copy shared between queues could go before its last reader.
i32 queue_model_parts_in_table(queue_table_t* table, c_item_t* model)
{
    if (!table || !model || !cache_item_lock(model)) return 0;
    const i32 parts = host->psm_get_num_parts_item(model);
    i32 queued = 0;
    for (i32 i = 0; i < parts; ++i) {
        r_proto_t* proto = host->_psm_draw_part(model, i, 0, 0, -1);
        if (!proto) continue;
        // A part for which the table has no queue is not counted but still reaches the release
        // below: three parts with one such part give 2.
        r_queue_t* queue = gfx_queue_peek(table, proto);
        if (queue) {
            proto->world = queue->queue_transform(gfx_world_matrix());
            if (proto->world && gfx_queue_insert(queue, proto)) ++queued;
        }
        (void)gfx_proto_release(proto);
    }
    cache_item_unlock(model);
    return queued;
}

i32 queue_instance_model_in_table(queue_table_t* table, c_item_t* instance)
{
    return with_instance_model(instance, [table](c_item_t* model) { return queue_model_parts_in_table(table, model); });
}

i32 game_queue_instance_model(c_item_t* instance)
{
    const game_bridge_t* bridge = game_bridge_t::running();
    game_world_t* world = bridge ? bridge->owning_world() : nullptr;
    return instance && world ? world->queue_instance_model(instance) : 0;
}

i32 game_queue_model_parts_in_table(const char* table, c_item_t* model)
{
    if (!model) return 0;
    // An unknown name gives a null table and so 0; it does not fall back to the world's queues.
    if (table) return queue_model_parts_in_table(gfx_table_find(table), model);
    const game_bridge_t* bridge = game_bridge_t::running();
    game_world_t* world = bridge ? bridge->owning_world() : nullptr;
    return world ? world->queue_model_parts(model) : 0;
}
