/*
 * Publishes "path" ahead of object_e's values and marks entities with world_eflag.
 */
#include "world/map/world_e.h"

const evalue_def_t world_e::defs[] = {
    {"path", nullptr, ev_string, 0, sizeof(world_e::path), ev_field<&world_e::path>, nullptr, nullptr, object_e::defs},
};

world_e::world_e() { eflags |= world_eflag; }
