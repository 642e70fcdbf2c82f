// What a level's entities ask of the world process they run in: its bridge, the spawning of
// the map script and the avatar, and the cloning of an entity block from a script. The world
// process lives in the module's entry, so the entry hands these down at start-up.
#pragma once

#include "tolv/types.h"

struct c_item_t;
class entity_proc_t;
class game_bridge_t;

// Each answers for a world process; for a processor of another kind null or false.
struct world_spawn_hooks_t {
    game_bridge_t* (*bridge)(entity_proc_t* world);
    // Spawns and initialises the map script in a bridge mode (bridge_mode_*); name is the level
    // folder the bridge keeps.
    bool (*spawn_script)(entity_proc_t* world, const char* name, const char* path, i32 mode);
    // Spawns and initialises the avatar script and puts the avatar in the bridge's slot.
    bool (*spawn_avatar)(entity_proc_t* world, const char* path);
    // Clones the script's block into the world and initialises it; the block's first entity
    // item (held by the world) or null.
    c_item_t* (*clone_block)(entity_proc_t* world, const char* path);
};
// Null forgets the hooks; the record is copied.
void game_set_world_spawn_hooks(const world_spawn_hooks_t* hooks);

// Without hooks or a world every call answers null or false and changes nothing.
game_bridge_t* game_world_bridge(entity_proc_t* world);
bool game_world_spawn_script(entity_proc_t* world, const char* name, const char* path, i32 mode);
bool game_world_spawn_avatar(entity_proc_t* world, const char* path);
c_item_t* game_world_clone_block(entity_proc_t* world, const char* path);
