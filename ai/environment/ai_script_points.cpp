/*
 * Holds a mission's script points in one host-allocated array, filled from the mission section and
 * searched by name. load empties the array before filling it, find turns a name into an index, and
 * get turns that index into a point. A missing or empty section counts as success with no points.
 */
#include "ai/environment/ai_script_points.h"

#include <strings.h>

#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "tolv/def_obj.h"

void ai_script_points_t::clear()
{
    if (points) host->mem_sys_free(points);
    points = nullptr;
    count = 0;
}

bool ai_script_points_t::load(const def_obj_t* section)
{
    clear();
    const i32 n = section ? section->count() : 0;
    if (n <= 0) return true;
    points = static_cast<ai_script_point_t*>(host->mem_sys_alloc(sizeof(ai_script_point_t) * static_cast<u32>(n)));
    if (!points) {
        host->error("[ai_script_points_t] cannot allocate %i script points", n);
        return false;
    }
    count = static_cast<u32>(n);
    for (i32 i = 0; i < n; ++i) {
        const def_obj_t* object = section->get(i);
        ai_script_point_t& p = points[i];
        // The allocator's memory is raw, so each point is reset before its fields are read.
        p = ai_script_point_t{};
        f32 v[3] = {0.0f, 0.0f, 0.0f};
        if (object->get_point("position", v)) p.position = vec3(v[0], v[1], v[2]);
        p.radius = object->get_real("radius", 0.0f);
        f32 o[3] = {0.0f, 0.0f, 0.0f};
        vec3 facing(0.0f, 0.0f, 0.0f);
        if (object->get_point("orientation", o)) facing = vec3(o[0], o[1], o[2]);
        // A zero facing stays zero: the point then has none.
        (void)facing.normalize();
        p.orientation = facing;
        strncpy_term(p.name, object->get_name(), sizeof p.name);
    }
    return true;
}

// Compares with the stored name, which is cut to 63 characters; a null name finds nothing.
u32 ai_script_points_t::find(const char* name) const
{
    for (u32 i = 0; i < count && name; ++i)
        if (strcasecmp(points[i].name, name) == 0) return i;
    return ai_no_index;
}

// The ai_no_index of a failed find lies past any count, so it can be passed straight in and gives
// null.
const ai_script_point_t* ai_script_points_t::get(u32 index) const
{
    return index < count ? &points[index] : nullptr;
}
