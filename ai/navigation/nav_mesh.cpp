#include "ai/navigation/nav_mesh.h"

#include "ai/navigation/nav_route.h"

bool nav_type_passable(u8 type, u8 category)
{
    if (type == nav_type_anywhere_only) return category == nav_anywhere;
    if (type == nav_type_mountain_only) return category == nav_mountain;
    return true;
}

nav_mesh_t::~nav_mesh_t()
{
    clear();
}

bool nav_mesh_t::load(i32, const char*) { return false; }
bool nav_mesh_t::load_bytes(i32, const u8*, u32, const char*) { return false; }
void nav_mesh_t::clear() {}
const nav_cell_t* nav_mesh_t::cell(u32) const { return nullptr; }
nav_cell_t* nav_mesh_t::cell(u32) { return nullptr; }
bool nav_mesh_t::cell_centre(u32, vec3*) const { return false; }
vec3 nav_mesh_t::corner(const nav_cell_t&, u32) const { return vec3(); }
bool nav_mesh_t::point_in_cell(const vec3&, u32) { return false; }
bool nav_mesh_t::locate(const vec3&, u8, u32*, bool*) { return false; }
const nav_plane_t& nav_mesh_t::edge_plane(u32, u32)
{
    static nav_plane_t none;
    return none;
}
float nav_mesh_t::edge_dot(u32, u32, const vec3&) { return 0.0f; }
float nav_mesh_t::edge_distance(u32, u32, const vec3&) { return 0.0f; }
void nav_mesh_t::portal(u32, u32, const vec3&, float, nav_portal_t*) const {}
bool nav_mesh_t::wall_steer(nav_route_t*, const vec3&, vec3*, float*, u8) { return false; }
bool nav_mesh_t::passable_neighbour(const nav_cell_t&, u32, u8) const { return false; }
bool nav_type_skipped(u8, u8) { return false; }
bool nav_category_from_name(const char*, u8*) { return false; }
