#include "ai/navigation/path_search.h"

#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_route.h"

i32 path_search(nav_mesh_t* mesh, nav_route_t* route, const nav_move_request_t& request, u8 category)
{
    (void)mesh;
    (void)route;
    (void)request;
    (void)category;
    return path_blocked;
}
