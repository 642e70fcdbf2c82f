#include "ai/navigation/path_search.h"

#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_route.h"
#include "module/base/host_table.h"

namespace {

// Bounds the walk on any mesh: a search that has not ended after this many examined steps finds
// no way on. The depth-first walk over a sound mesh ends long before.
constexpr u32 search_rounds_max = 65536;
constexpr u8 seeking_modes_end = 3;   // modes below seek the target, the others flee it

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

i32 walk(nav_mesh_t* mesh, nav_route_t* route, const nav_move_request_t& request, u8 category)
{
    aim_t aim;
    aim.seeks = request.mode < seeking_modes_end;
    const nav_step_t& first = route->steps[route->head];
    const nav_step_t& last = route->tail_step();
    const u32 reference = last.waypoint == first.waypoint ? first.waypoint
                                                          : (last.waypoint + route->capacity - 1) % route->capacity;
    aim_from(&aim, route->waypoints[reference], request.target);
    u32 entered = nav_no_cell;   // the tail cell's edge it was entered by through an exit link

    for (u32 round = 0; round < search_rounds_max; ++round) {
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
            if (host->sys_rand() > 0.5f) s.flags |= nav_step_ascending;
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

        // Dead end: back off to the step before, aiming again from the waypoint it placed.
        if (route->count <= 1) return path_blocked;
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
    return result;
}
