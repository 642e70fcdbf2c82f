// A mission's area by its name: the one word of "general"."area" that picks an object of
// "map_areas" in the game definitions and names a folder below "/maps". The level, the mission
// editor and every screen that shows a mission read the name through these, so that a name the
// level refuses names no area anywhere: looked up as a path it would find another object ("a.b"
// finds the child "b" of the area "a") or reach out of "/maps".
#pragma once

#include "tolv/types.h"

class def_obj_t;
class def_pool_t;

// The name is one plain word: not empty, and no '/', '\', '.' or control character.
bool mission_area_name_ok(const char* name);

// The object "map_areas.<name>" of the game definitions; null when they have none, when the
// name is null or refused by mission_area_name_ok, or when the path does not fit.
const def_obj_t* mission_area(const def_pool_t* game_defs, const char* name);
