#include "ai/navigation/path_search.h"

#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_route.h"
#include "module/base/host_table.h"

namespace {

// Bounds the walk of a fleeing search: one that has not ended after this many examined steps finds
// no way on. A seeking search needs no such bound: each of its rounds enters a cell no round of it
// entered before or backs out of one for good, so it ends within twice the cell count (plus the
// route's own steps); that count bounds it instead.
constexpr u32 search_rounds_max = 65536;
constexpr u8 seeking_modes_end = 3;   // modes below seek the target, the others flee it
// Odds that a seeking walk follows a blocked cell's edges round the way that starts nearer the
// target. An even draw sends a walk round the far side of every obstacle half the time (some 11%
// longer routes through scattered obstacles); an unfailing choice lets a route that advances
// with its animal swing back and forth at a wall for ever. Fleeing walks draw evenly.
constexpr float toward_target_odds = 0.8f;

// Sets or clears the visited mark of every cell the route holds.
void mark_route(nav_mesh_t* mesh, const nav_route_t& route, bool visited)
{
    for (u32 i = 0; i < route.count; ++i) {
        nav_cell_t* c = mesh->cell(route.step(i).cell);
        if (!c) continue;
        if (visited)
            c->flags |= nav_cell_visited;
        else
            c->flags &= static_cast<u8>(~nav_cell_visited);
    }
}

// The search's own state: the reference point it aims from and the direction to the target.
struct aim_t {
    vec3 from;        // P
    vec3 direction;   // D = target - P (x and z)
    bool seeks;       // the walk heads for the target, not away from it
};

void aim_from(aim_t* aim, const vec3& from, const vec3& target)
{
    aim->from = from;
    aim->direction = {target.x - from.x, 0.0f, target.z - from.z};
}

// The exit edge of a cell towards the aim: the edge ending at the first corner on the target's
// side of the line through P along D that follows a corner on the other side. A cell entered
// through its edge `entered` starts two corners after it with the other side seen already.
u32 exit_edge(const nav_mesh_t& mesh, const nav_cell_t& c, const aim_t& aim, u32 entered)
{
    const u32 n = c.edge_count;
    if (n == 0) return 0;
    u32 start = 0;
    bool seen_other_side = false;
    if (entered != nav_no_cell) {
        if (entered >= n) host->error("Navigation corrupted! cell points: %d exit_point: %d", n, entered);
        start = (entered % n + 2) % n;
        seen_other_side = true;
    }
    for (u32 i = 0; i < n; ++i) {
        const u32 k = (start + i) % n;
        const vec3 q = mesh.corner(c, k);
        float side = (q.z - aim.from.z) * aim.direction.x - aim.direction.z * (q.x - aim.from.x);
        if (!aim.seeks) side = -side;
        if (side >= 0.0f && seen_other_side) return (k + n - 1) % n;
        if (side < 0.0f) seen_other_side = true;
    }
    return n - 1;
}

// The middle of a cell's edge; a cell without edges (which the reader accepts) has none.
vec3 edge_middle(const nav_mesh_t& mesh, const nav_cell_t& c, u32 edge)
{
    if (c.edge_count == 0) return vec3();
    return (mesh.corner(c, edge) + mesh.corner(c, (edge + 1) % c.edge_count)) * 0.5f;
}

// Draws the way edge following walks round the cell from the blocked edge: true for increasing
// edge indices.
bool follow_ascending(const nav_mesh_t& mesh, const nav_cell_t& c, u32 side_edge, const aim_t& aim,
                      const vec3& target)
{
    const float r = host->sys_rand();
    const u32 n = c.edge_count;
    if (!aim.seeks || n == 0) return r > 0.5f;   // no edge to walk round: the walk backs out
    const vec3 up = edge_middle(mesh, c, (side_edge + 1) % n) - target;
    const vec3 down = edge_middle(mesh, c, (side_edge + n - 1) % n) - target;
    const bool up_nearer = up.x * up.x + up.z * up.z < down.x * down.x + down.z * down.z;
    return r < toward_target_odds ? up_nearer : !up_nearer;
}

i32 walk(nav_mesh_t* mesh, nav_route_t* route, const nav_move_request_t& request, u8 category)
{
    aim_t aim;
    aim.seeks = request.mode < seeking_modes_end;
    // The walk aims from the tail step's own waypoint: the last point the route placed, the head's
    // when they share it, the animal's position after a restart. A search continued as the head
    // advances thus aims along a line that crosses the cell it continues from.
    aim_from(&aim, route->waypoints[route->tail_step().waypoint], request.target);
    u32 entered = nav_no_cell;   // the tail cell's edge it was entered by through an exit link
    const u64 rounds_max = aim.seeks ? 2 * static_cast<u64>(mesh->cell_count) + route->count + 1 : search_rounds_max;

    for (u64 round = 0; round < rounds_max; ++round) {
        nav_step_t& s = route->tail_step();
        nav_cell_t* k = mesh->cell(s.cell);
        if (!k) return path_blocked;
        const u32 n = k->edge_count;
        if (s.flags & nav_step_fresh) {
            if (aim.seeks && mesh->point_in_cell(request.target, s.cell)) {
                route->flags |= nav_route_finished;
                return path_reached;
            }
            if (route->count >= route->limit) return path_partial;
            s.flags &= static_cast<u8>(~nav_step_fresh);
            const u32 exit = exit_edge(*mesh, *k, aim, entered);
            if (mesh->passable_neighbour(*k, exit, category)) {
                const nav_edge_t& link = k->edges()[exit];
                route->push_step(link.neighbour_cell, exit);
                mesh->cell(link.neighbour_cell)->flags |= nav_cell_visited;
                entered = link.neighbour_edge;
                continue;
            }
            s.side_edge = exit;
        }
        entered = nav_no_cell;

        // Edge following round the cell, from the blocked edge at first, later from the edge
        // last left by, until the blocked edge comes round again.
        u32 from = s.entry_edge;
        if (!(s.flags & nav_step_following)) {
            s.flags |= nav_step_following;
            if (follow_ascending(*mesh, *k, s.side_edge, aim, request.target)) s.flags |= nav_step_ascending;
            from = s.side_edge;
        }
        bool moved = false;
        for (u32 i = 1; i < n && !moved; ++i) {
            const u32 e = s.flags & nav_step_ascending ? (from + i) % n : (from + n - i) % n;
            if (e == s.side_edge) break;
            if (!mesh->passable_neighbour(*k, e, category)) continue;
            const nav_edge_t& link = k->edges()[e];
            nav_cell_t* across = mesh->cell(link.neighbour_cell);
            const vec3 middle = (mesh->corner(*k, e) + mesh->corner(*across, link.neighbour_edge)) * 0.5f;
            aim_from(&aim, route->push_step_waypoint(link.neighbour_cell, e, middle), request.target);
            across->flags |= nav_cell_visited;
            moved = true;
        }
        if (moved) continue;

        // Dead end: back off to the step before, aiming again from the waypoint it placed. A
        // seeking walk keeps the cell marked, so that no other way leads into it again and the
        // walk explores cells rather than paths; a fleeing walk frees it, so that a longer way
        // through it may still fill the route in a small pocket.
        if (route->count <= 1) return path_blocked;
        if (aim.seeks && mesh->dead_end_count < static_cast<u32>(mesh->cell_count))
            mesh->dead_ends[mesh->dead_end_count++] = s.cell;
        else
            k->flags &= static_cast<u8>(~nav_cell_visited);
        route->pop_step();
        const nav_step_t& back = route->tail_step();
        if (back.flags & nav_step_waypoint)
            aim_from(&aim, route->waypoints[(back.waypoint + 1) % route->capacity], request.target);
    }
    return path_blocked;
}

}  // namespace

i32 path_search(nav_mesh_t* mesh, nav_route_t* route, const nav_move_request_t& request, u8 category)
{
    if (route->empty() || mesh->empty()) return path_blocked;
    if (route->finished()) return path_reached;
    mark_route(mesh, *route, true);
    const i32 result = walk(mesh, route, request, category);
    mark_route(mesh, *route, false);
    for (u32 i = 0; i < mesh->dead_end_count; ++i) mesh->cell(mesh->dead_ends[i])->flags &= static_cast<u8>(~nav_cell_visited);
    mesh->dead_end_count = 0;
    return result;
}
