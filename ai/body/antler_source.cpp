#include "ai/body/antler_source.h"

#include "module/module.h"
#include "tolv/c_item.h"
#include "tolv/entity_base.h"

antler_source_t* antler_source_of(c_item_t* antler_server)
{
    auto* entity = antler_server ? static_cast<entity_base_t*>(antler_server->data) : nullptr;
    return entity ? dynamic_cast<antler_source_t*>(entity) : nullptr;
}

antler_source_t* antler_source_of(const game_bridge_t* bridge)
{
    return bridge ? antler_source_of(bridge->get(slot_antler_server)) : nullptr;
}
