/*
 * Forwards model submissions through one shared set of function pointers, which has to be
 * installed first; until then every request returns 0.
 */
#include "module/model_queue.h"

#include "module/game_bridge.h"

namespace {

model_queue_hooks_t hooks{};   // set by the module's entry while it is loaded

}  // namespace

void game_set_model_queue_hooks(const model_queue_hooks_t* set)
{
    hooks = set ? *set : model_queue_hooks_t{};
}

i32 game_queue_model_parts_in_table(queue_table_t* table, c_item_t* model)
{
    // Each function tests only the hook it calls, so a partly filled record still serves the
    // others.
    return table && model && hooks.parts_in_table ? hooks.parts_in_table(table, model) : 0;
}

i32 game_queue_instance_model_in_table(queue_table_t* table, c_item_t* instance)
{
    return table && instance && hooks.instance_in_table ? hooks.instance_in_table(table, instance) : 0;
}

i32 game_queue_instance_model(c_item_t* instance)
{
    const game_bridge_t* bridge = game_bridge_t::running();
    if (!instance || !bridge || !bridge->world || !hooks.instance_in_world) return 0;
    return hooks.instance_in_world(bridge->world, instance);
}
