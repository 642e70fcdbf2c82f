#include "module/base/game_world.h"

#include "tolv/entity_proc.h"

game_world_t* game_world_of(entity_proc_t* proc)
{
    return dynamic_cast<game_world_t*>(proc);
}

game_bridge_t* game_world_bridge(entity_proc_t* proc)
{
    game_world_t* world = game_world_of(proc);
    return world ? world->world_bridge() : nullptr;
}
