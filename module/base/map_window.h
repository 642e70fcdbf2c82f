// The world window of an area's map: "map_lim" of the area's entry under "map_areas" of
// "/defs/game.def", the x of the map's left and right edges and the z of its bottom and top. The
// in-game map, the free hunt's map of starts and the editor's overview place what they show by
// it, so each reads it here, where an edge the world cannot hold is refused alike for all three.
#pragma once

#include "tolv/types.h"

class def_obj_t;

constexpr const char* map_window_file = "/defs/game.def";   // the file the areas come from
constexpr f32 map_window_reach = 1e30f;   // no edge lies farther from the origin [world units]

// Reads the area's window into lim (x left, x right, z bottom, z top). False, with lim as it was,
// when there is no area or it names no window; also false, with a message of the reader's
// ("[<reader>] /defs/game.def: map_lim of area <name> (<edges>) is no window of the world"), when
// an edge is not a number or lies past map_window_reach, so that no screen divides by an infinite
// width or places a mark at a position that is not a number.
[[nodiscard]] bool map_window_read(const def_obj_t* area, f32 lim[4], const char* reader);
