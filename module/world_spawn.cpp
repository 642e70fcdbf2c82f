/*
 * Forwards level entities' requests to the world process through one shared table of function
 * pointers, testing each pointer separately so a partly filled table works.
 */
#include "module/world_spawn.h"

namespace {

world_spawn_hooks_t hooks{};   // set by the module's entry while it is loaded

}  // namespace

void game_set_world_spawn_hooks(const world_spawn_hooks_t* set)
{
    // All four pointers are replaced together, so none survives from an earlier set.
    hooks = set ? *set : world_spawn_hooks_t{};
}

game_bridge_t* game_world_bridge(entity_proc_t* world)
{
    return world && hooks.bridge ? hooks.bridge(world) : nullptr;
}

bool game_world_spawn_script(entity_proc_t* world, const char* name, const char* path, i32 mode)
{
    // A null name still reaches the hook, unlike a null path.
    return world && path && hooks.spawn_script && hooks.spawn_script(world, name, path, mode);
}

bool game_world_spawn_avatar(entity_proc_t* world, const char* path)
{
    return world && path && hooks.spawn_avatar && hooks.spawn_avatar(world, path);
}

c_item_t* game_world_clone_block(entity_proc_t* world, const char* path)
{
    return world && path && hooks.clone_block ? hooks.clone_block(world, path) : nullptr;
}
