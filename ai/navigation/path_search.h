// The path search: extends a route from its tail cell towards a target, cell by cell, with a
// bounded depth-first walk that heads straight for the target and, when blocked, follows the
// cell's edges round in a randomly drawn direction, backing off from dead ends.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

class nav_mesh_t;
class nav_route_t;

// What the search heads for.
struct nav_move_request_t {
    u8 mode = 0;     // 0, 1, 2 seek the target; any other mode flees from it
    vec3 target;     // world units
};

// Results of path_search.
constexpr i32 path_blocked = 0;   // no way on
constexpr i32 path_reached = 1;   // the target cell is reached; the route is finished
constexpr i32 path_partial = 2;   // the route holds its limit of steps

// Runs the search on the route; returns path_blocked, path_reached or path_partial. The visited
// marks it sets in the mesh are cleared again before it returns.
i32 path_search(nav_mesh_t* mesh, nav_route_t* route, const nav_move_request_t& request, u8 category);
