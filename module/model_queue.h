// Model submission for the subsystems above the world: the parts of a model item, or of the
// model a behaviour instance holds, queued in a given queue table (previews, close-ups) or in
// the running world's queues. The module's entry hands the implementations down at start-up.
#pragma once

#include "tolv/types.h"

struct c_item_t;
struct queue_table_t;
class entity_proc_t;

// Each answers the parts queued.
struct model_queue_hooks_t {
    i32 (*parts_in_table)(queue_table_t* table, c_item_t* model);
    i32 (*instance_in_table)(queue_table_t* table, c_item_t* instance);
    i32 (*instance_in_world)(entity_proc_t* world, c_item_t* instance);   // 0 for a processor of another kind
};
// Null forgets the hooks; the record is copied.
void game_set_model_queue_hooks(const model_queue_hooks_t* hooks);

// Without hooks, or with a null model, table or instance, nothing is queued and 0 comes back.
i32 game_queue_model_parts_in_table(queue_table_t* table, c_item_t* model);
i32 game_queue_instance_model_in_table(queue_table_t* table, c_item_t* instance);
// Queues the instance's model in the running world; 0 without one.
i32 game_queue_instance_model(c_item_t* instance);
