/*
 * Precomputes a rotated box as six planes, eight corners and a squared radius, then answers point
 * tests and draws the box's outline from them. Init builds the geometry at stage 0 and offers the
 * box to the environment at stage 1. Containment uses the planes, the distance measure the radius,
 * and both drawing methods the corners, so a change of size, angle or position needs
 * build_geometry again.
 */
#include "environment/weather/no_weather_area.h"

#include <algorithm>
#include <cmath>

#include "environment/weather/env_processor.h"
#include "module/module.h"
#include "tolv/c_item.h"
#include "tolv/edit_draw_list.h"
#include "tolv/gfx_line.h"
#include "tolv/gfx_view.h"

const evalue_def_t no_weather_area_t::defs[] = {
    {"width", nullptr, ev_float, 0, sizeof(f32), ev_field<&no_weather_area_t::width>, nullptr, nullptr, &defs[1]},
    {"height", nullptr, ev_float, 0, sizeof(f32), ev_field<&no_weather_area_t::height>, nullptr, nullptr, &defs[2]},
    {"depth", nullptr, ev_float, 0, sizeof(f32), ev_field<&no_weather_area_t::depth>, nullptr, nullptr,
     object_e::defs},
};

const entity_stages_t no_weather_area_t::init_stages = {4, {-10, 0, 1, 10}};

namespace {

constexpr u32 outline_colour = 0xFFFFFFFFu;
constexpr f32 sqrt_2 = 1.41421356f;
// The outline by corner index (bit 0 +x, bit 1 +y, bit 2 +z): the lower rectangle closed, the
// upper one closed, then the four uprights as pairs.
constexpr int lower_ring[5] = {0, 1, 5, 4, 0};
constexpr int upper_ring[5] = {2, 3, 7, 6, 2};
constexpr int uprights[8] = {0, 2, 1, 3, 5, 7, 4, 6};

}  // namespace

no_weather_area_t::no_weather_area_t()
{
    flags = entity_on_draw_list;
}

void no_weather_area_t::build_geometry()
{
    const vec3 half = vec3(width, height, depth) * area_units_per_size;
    mat4 rotation;
    matrix_set_rotate(angles, &rotation);
    vec3 axes[3];
    // Each axis gives two opposite planes whose offset is minus the half extent: with width 4 the
    // half extent is 100, so a point 100 along local x gives 0 on the +x plane, just on the face.
    for (int k = 0; k < 3; ++k) {
        axes[k] = vec3(rotation.m[k][0], rotation.m[k][1], rotation.m[k][2]);
        planes[2 * k] = vec4(axes[k].x, axes[k].y, axes[k].z, -half[k]);
        planes[2 * k + 1] = vec4(-axes[k].x, -axes[k].y, -axes[k].z, -half[k]);
    }
    const f32 h = area_units_per_size * std::max({width, height, depth});
    radius = h * sqrt_2;
    radius_sq = radius * radius;
    for (int i = 0; i < 8; ++i) {
        // Index 5, binary 101, takes +x, -y and +z. Unlike the planes, the corners include the
        // position.
        corners[i] = position + axes[0] * (i & 1 ? half.x : -half.x) + axes[1] * (i & 2 ? half.y : -half.y) +
                     axes[2] * (i & 4 ? half.z : -half.z);
    }
}

i32 no_weather_area_t::init(i32 stage)
{
    const i32 base = object_e::init(stage);
    if (base != 0) return base;
    if (stage == 0) {
        angles = direction;   // "rotation" gives the box's angle triple
        build_geometry();
    } else if (stage == 1) {
        // Runs after stage 0 so that the planes and radius exist before the environment can use
        // them. Without an environment the box stays unregistered and init still succeeds.
        game_bridge_t* bridge = game_world_bridge(proc);
        c_item_t* env_item = bridge ? bridge->get(slot_environment) : nullptr;
        auto* env = env_item ? dynamic_cast<env_processor_t*>(static_cast<entity_base_t*>(env_item->data)) : nullptr;
        if (env) (void)env->add_no_weather_area(item);   // a refusal is reported by the environment
    }
    return 0;
}

bool no_weather_area_t::contains(const vec3& point) const
{
    // The planes are relative to the position, so the point must be too.
    const vec3 d = point - position;
    for (const vec4& plane : planes)
        if (point_right(d, plane)) return false;
    return true;
}

f32 no_weather_area_t::distance_measure(const vec3& point) const
{
    // Negative within the sphere, and no square root is needed: with a squared radius of 20000, a
    // point 100 away gives 10000 - 20000 = -10000.
    return (point - position).length_sq() - radius_sq;
}

void no_weather_area_t::draw()
{
    const f32 centre[3] = {position.x, position.y, position.z};
    gfx_fbuffer_t* context = gfx_frame_context();
    if (!context || !gfx_sphere_visible(centre, radius)) return;
    vec3 ring[5];
    for (const int* order : {lower_ring, upper_ring}) {
        for (int i = 0; i < 5; ++i) ring[i] = corners[order[i]];
        (void)gfx_line_strip(context, ring, 5, outline_colour);
    }
    for (int i = 0; i < 8; i += 2) (void)gfx_line_plain(context, &corners[uprights[i]], &corners[uprights[i + 1]], outline_colour);
}

void no_weather_area_t::edit_draw(i32, edit_draw_list_t* list)
{
    if (!list) return;
    vec3 points[8];
    for (const int* order : {lower_ring, upper_ring}) {
        for (int i = 0; i < 5; ++i) points[i] = corners[order[i]];
        (void)list->add(edit_draw_kind_t::strip, points, 5, outline_colour);   // a refusal is reported by the list
    }
    // All four uprights go in one call, as consecutive pairs of points.
    for (int i = 0; i < 8; ++i) points[i] = corners[uprights[i]];
    (void)list->add(edit_draw_kind_t::lines, points, 8, outline_colour);
}

bool no_weather_area_t::edit_get_range(vec3* min, vec3* max) const
{
    if (!min || !max) return false;
    const f32 h = 0.5f * std::max({width, height, depth});
    *min = position - vec3(h, h, h);
    *max = position + vec3(h, h, h);
    return true;
}
