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

// Runs the search on the route; returns path_blocked, path_reached or path_partial. It aims from
// the tail step's waypoint. A seeking search enters each cell at most once, keeping the cells it
// backed out of marked, so it answers path_blocked only when no cell it may enter holds the
// target (on reaching its limit first it answers path_partial); a fleeing search frees a cell it backs out of, so it may try longer
// ways through it. Every visited mark the search sets in the mesh, on its route or on the cells it
// backed out of, is cleared again before it returns.
i32 path_search(nav_mesh_t* mesh, nav_route_t* route, const nav_move_request_t& request, u8 category);
