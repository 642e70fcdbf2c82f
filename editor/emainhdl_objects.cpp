// The editor main window's objects: the world built from the mission, placement, drags,
// deletion, the labels and lines over the 3D view, the overview map's marker and the object list.
#include "editor/emainhdl.h"

#include "module/base/host_table.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

bool emainhdl_t::build_world()
{
    return false;
}

def_obj_t* emainhdl_t::new_object(f32, f32, i32)
{
    return nullptr;
}

void emainhdl_t::delete_object(edit_node_t*) {}

bool emainhdl_t::pick_position(f32, f32, i32, vec3*, const def_obj_t*) const
{
    return false;
}

edit_node_t* emainhdl_t::pick_object(f32, f32, bool) const
{
    return nullptr;
}

bool emainhdl_t::handle_objects(ui_view_t*, i32, ui_act_param_t*)
{
    return false;
}

void emainhdl_t::set_wind(const vec3& direction, bool)
{
    wind = direction;
}

void emainhdl_t::refresh_object_list(bool) {}

void emainhdl_t::update_containers() {}

void emainhdl_t::release_objects() {}

void emainhdl_t::pre_wdraw()
{
    basehdl_t::pre_wdraw();
}

void emainhdl_t::draw_labels()
{
    ++label_layouts;
}

void emainhdl_t::update_map_marker()
{
    ++marker_moves;
}
