// The AI environment's navigation helpers over the map's navigation mesh: loading it, placing a
// point on it, planning a route and the steering point on a route's next portal. Every test
// works in the horizontal plane (x and z); y is carried.
#include "ai/environment/ai_environment.h"

#include <cmath>
#include <cstdio>

#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_route.h"
#include "module/base/host_table.h"
#include "tolv/vfs.h"

namespace {

constexpr f32 corner_reach_sq = ai_navigation_push * ai_navigation_push;   // squared world units
constexpr f32 corner_zero = 0.1f;            // world units a point on a corner counts as away from it
constexpr f32 parallel_cross = 1e-6f;        // |cross| below which the way runs along the edge

f32 cross_y(const vec3& a, const vec3& b)
{
    return a.z * b.x - a.x * b.z;
}

}  // namespace

void ai_environment_t::release_navigation()
{
    host_delete(navigation);
    navigation = nullptr;
}

bool ai_environment_t::load_sectors(const char* folder)
{
    char path[512];
    std::snprintf(path, sizeof path, "%s/sector.ai", folder ? folder : "");
    release_navigation();
    // A map without the file has no navigation (a scene, a range): said, not refused. A file
    // that is there but cannot be read or is damaged is refused by the mesh.
    vfs_stat_t info{};
    if (host->vfs_stat(path, &info) != 0) {
        message("no navigation: %s is missing", path);
        return false;
    }
    navigation = host_new<nav_mesh_t>();
    if (!navigation) {
        error("cannot allocate the navigation mesh for %s", path);
        return false;
    }
    if (!navigation->load(0, path)) {
        release_navigation();
        return false;
    }
    message("navigation %s: %i cells and %u points loaded", path, navigation->cell_count, navigation->point_count);
    return true;
}

// A point near a corner is pushed ai_navigation_push further out along the corner's line to it,
// so that an animal placed there does not start against the walls meeting at the corner.
bool ai_environment_t::place_on_navigation(const vec3& position, vec3* out, bool* inside, u8 category) const
{
    if (!navigation || navigation->empty()) return false;
    u32 index = 0;
    bool in = false;
    if (!navigation->locate(position, category, &index, &in)) return false;
    *inside = in;
    const nav_cell_t* cell = navigation->cell(index);
    vec3 centre;
    if (!cell || !navigation->cell_centre(index, &centre)) return false;
    if (!in) {
        *out = centre;
        return true;
    }
    vec3 placed = position;
    for (u32 e = 0; e < cell->edge_count; ++e) {
        const vec3 corner = navigation->corner(*cell, e);
        vec3 away(placed.x - corner.x, 0.0f, placed.z - corner.z);
        const f32 d2 = away.length_sq();
        if (!(d2 < corner_reach_sq)) continue;
        f32 d = std::sqrt(d2);
        if (d == 0.0f) {
            away = vec3(corner_zero, 0.0f, 0.0f);
            d = corner_zero;
        }
        placed.x += away.x / d * ai_navigation_push;
        placed.z += away.z / d * ai_navigation_push;
    }
    *out = navigation->point_in_cell(placed, index) ? placed : centre;
    return true;
}

// The waypoint the route leaves its head cell by: the middle of the edge to the next cell.
bool ai_environment_t::path_start_point(const nav_route_t& route, vec3* point) const
{
    if (route.count < 2) return false;
    return route.next_waypoint(point);
}

i32 ai_environment_t::plan_path(nav_route_t* route, const nav_move_request_t& request, u8 category)
{
    if (!navigation || navigation->empty() || !route || route->empty()) return path_blocked;
    return path_search(navigation, route, request, category);
}

// Where the way from the position toward the goal crosses the head cell's exit edge, narrowed
// by ai_portal_narrowing at both ends; a crossing beyond a narrowed end takes that end.
bool ai_environment_t::path_steer(const nav_route_t& route, const vec3& position, const vec3& goal, vec3* point) const
{
    if (!navigation || route.count < 2) return false;
    nav_step_t head;
    if (!route.head_step(&head)) return false;
    const nav_cell_t* cell = navigation->cell(head.cell);
    if (!cell || head.entry_edge >= cell->edge_count || !(cell->edges()[head.entry_edge].flags & nav_edge_linked))
        return false;
    nav_portal_t portal{};
    navigation->portal(head.cell, head.entry_edge, position, ai_portal_narrowing, &portal);
    if (portal.collapsed) {
        *point = portal.left;
        return true;
    }
    const vec3 way = goal - position;
    const vec3 edge = portal.right - portal.left;
    const f32 across = cross_y(edge, way);
    f32 s = 0.0f;
    if (std::fabs(across) < parallel_cross) {
        // Along the edge: the end nearer the goal.
        s = (goal - portal.left).length_sq() <= (goal - portal.right).length_sq() ? 0.0f : 1.0f;
    } else {
        s = cross_y(position - portal.left, way) / across;
        s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    }
    *point = portal.left + edge * s;
    return true;
}
