#include "module/base/game_world.h"

#include "tolv/entity_proc.h"

namespace {

// The worlds game_world_of has found, by the processor each is: every entity of a world asks for
// it many times a frame, and a cast across the processor's two bases costs some hundreds of
// instructions each time, where this is a compare. A world leaves the table as it is destroyed,
// before its processor's memory can be taken by another; a processor that is no world is never
// kept. More worlds than the table holds are still found, by the cast.
constexpr int known_world_slots = 4;

struct known_world_t {
    entity_proc_t* proc;   // borrowed: the processor the world is
    game_world_t* world;   // borrowed: the same object as its world
};

known_world_t known_worlds[known_world_slots] = {};

}  // namespace

game_world_t::~game_world_t()
{
    for (known_world_t& known : known_worlds)
        if (known.world == this) known = known_world_t{};
}

game_world_t* game_world_of(entity_proc_t* proc)
{
    if (!proc) return nullptr;
    for (const known_world_t& known : known_worlds)
        if (known.proc == proc) return known.world;
    game_world_t* world = dynamic_cast<game_world_t*>(proc);
    if (!world) return nullptr;
    for (known_world_t& known : known_worlds)
        if (!known.proc) {
            known = known_world_t{proc, world};
            break;
        }
    return world;
}

game_bridge_t* game_world_bridge(entity_proc_t* proc)
{
    game_world_t* world = game_world_of(proc);
    return world ? world->world_bridge() : nullptr;
}
