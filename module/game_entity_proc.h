// The engine's entity processor with what every game processor adds: the replication id table
// (16-bit entity ids to entity items), the physics processor the entities collide in, and the
// serial number that tells the blocks of one world from the next.
#pragma once

#include "tolv/entity_proc.h"
#include "tolv/id_sys.h"
#include "world/world.h"

class game_entity_proc : public entity_proc_t {
public:
    id_sys_t ids;          // replication ids; freed ids are reused newest first
    physproc phys;         // the processor's physics, built and destroyed with it
    u32 spare = 0;         // cleared at construction, not used here
    i32 serial;            // value of the module-wide world counter at construction

    explicit game_entity_proc(i32 priority);
};
