// The navigation mesh reader over untrusted bytes: an accepted mesh keeps every corner and link
// within its counts, and locate, the path search and wall steering over it stay inside the mesh
// and leave no visited mark behind.
#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_route.h"
#include "ai/navigation/path_search.h"
#include "fuzz/map_fuzz.h"

// Loads the input into one mesh, checks its links by index, then takes categories 0 to 2 in turn:
// the cell that locate finds starts the route, which the search and the steering then share.
extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    map_fuzz_bind();
    static nav_mesh_t mesh;
    // The size is tested before the cast, since 4294967296 bytes would become 0 as a u32.
    if (size <= 0xffffffffu && mesh.load_bytes(0, data, static_cast<u32>(size), "sector.ai") && !mesh.empty()) {
        fuzz_accept();
        for (i32 i = 0; i < mesh.cell_count; ++i) {
            const nav_cell_t* c = mesh.cell(static_cast<u32>(i));
            for (u32 k = 0; k < c->edge_count; ++k) {
                const nav_edge_t& e = c->edges()[k];
                if (e.corner >= mesh.point_count) __builtin_trap();
                // Neighbour fields count only on a linked edge. The cell test comes first so that
                // mesh.cell is never asked for an index out of range.
                if ((e.flags & nav_edge_linked) &&
                    (e.neighbour_cell >= static_cast<u32>(mesh.cell_count) ||
                     e.neighbour_edge >= mesh.cell(e.neighbour_cell)->edge_count))
                    __builtin_trap();
            }
        }
        // Both positions come from the input's own points; a mesh of one point makes them equal.
        const vec3 first = mesh.point_count > 0 ? mesh.points[0] : vec3();
        const vec3 last = mesh.point_count > 0 ? mesh.points[mesh.point_count - 1] : vec3(100, 0, 100);
        for (u8 category = 0; category < 3; ++category) {
            u32 cell = 0;
            bool inside = false;
            if (!mesh.locate(last, category, &cell, &inside)) continue;
            if (cell >= static_cast<u32>(mesh.cell_count)) __builtin_trap();
            nav_route_t route;
            if (!route.init(nav_route_capacity, 0, cell)) continue;
            route.set_limit(nav_route_limit);
            route.set_current_waypoint(last);
            const i32 result = path_search(&mesh, &route, {category, first}, category);
            if (result < path_blocked || result > path_partial || route.count > nav_route_limit) __builtin_trap();
            // Checked after each search, as the next category runs on the same mesh and would meet
            // a mark left here.
            for (i32 i = 0; i < mesh.cell_count; ++i)
                if (mesh.cell(static_cast<u32>(i))->flags & nav_cell_visited) __builtin_trap();
            vec3 heading(1, 0, 0);
            float speed = 0.0f;
            (void)mesh.wall_steer(&route, last, &heading, &speed, category);
            nav_portal_t portal;
            mesh.portal(cell, 0, first, 100.0f, &portal);
        }
    }
    // The mesh is static and outlives the run, so it is cleared even after a refused load.
    mesh.clear();
    fuzz_forget_messages();
    return 0;
}
