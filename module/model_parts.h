// Model part submission without a world: every part of a model item, or of the model a
// behaviour instance holds, goes to the queue that a given queue table chooses for it, with a
// copy of the current world matrix kept by that queue until its flush (previews, close-ups);
// and the same into the running world's queues.
#pragma once

#include "module/base/cache_item.h"
#include "tolv/types.h"

struct c_item_t;
struct queue_table_t;

// Queues the parts of a model item in the table's queues; a model that cannot be made resident,
// or a table without the part's queue, queues nothing. Returns the parts queued.
i32 queue_model_parts_in_table(queue_table_t* table, c_item_t* model);
// The same for the model instance a behaviour instance item holds; nothing when the instance
// cannot be made resident or holds no model.
i32 queue_instance_model_in_table(queue_table_t* table, c_item_t* instance);

// Queues the instance's model in the running world's queues, as the world's
// queue_instance_model does; 0 without a running world.
i32 game_queue_instance_model(c_item_t* instance);

// Queues the parts of a plain model item (no behaviour instance): in the queues of the named
// queue table, or with null in the running world's queues as the world's queue_model_parts
// does. 0 without a running world, with no table of that name, or when the model cannot be
// made resident.
i32 game_queue_model_parts_in_table(const char* table, c_item_t* model);

// The model instance item held by a locked behaviour instance's data, or null.
c_item_t* instance_model_of(void* instance_data);

// Locks a behaviour instance item and runs queue on the model instance it holds; 0 when the
// instance cannot be made resident or has no model. The shared step of both instance queues.
template <typename queue_fn>
i32 with_instance_model(c_item_t* instance, queue_fn&& queue)
{
    if (!instance) return 0;
    void* data = cache_item_lock(instance);
    if (!data) return 0;
    c_item_t* model = instance_model_of(data);
    const i32 queued = model ? queue(model) : 0;
    cache_item_unlock(instance);
    return queued;
}
