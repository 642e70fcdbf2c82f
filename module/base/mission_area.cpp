/*
 * Looks areas up only by names that pass the check.
 */
#include "module/base/mission_area.h"

#include <cstdio>

#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

constexpr size_t area_path_size = 256;   // "map_areas.<name>"

}  // namespace

bool mission_area_name_ok(const char* name)
{
    if (!name || !name[0]) return false;
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and refused.
    for (const char* c = name; *c; ++c)
        if (*c == '/' || *c == '\\' || *c == '.' || static_cast<unsigned char>(*c) < 0x20) return false;
    return true;
}

const def_obj_t* mission_area(const def_pool_t* game_defs, const char* name)
{
    if (!game_defs || !mission_area_name_ok(name)) return nullptr;
    char path[area_path_size];
    // snprintf returns the length needed: after "map_areas." a name of 245 characters fits, one of
    // 246 does not.
    if (std::snprintf(path, sizeof path, "map_areas.%s", name) >= static_cast<int>(sizeof path)) return nullptr;
    return game_defs->find(path);
}
