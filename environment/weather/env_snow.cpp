/*
 * Moves a fixed pool of snow flakes through a camera-following box and turns them into
 * camera-facing squares. The stage 0 init reserves the pool through the base's setup, scatters the
 * flakes and draws the random wobble and spin tables. After that the base's draw runs update,
 * unless the world is frozen, and then build_vertices. Both walk the same leading flakes, as many
 * as set_intensity has asked for.
 */
#include "environment/weather/env_snow.h"

#include <algorithm>
#include <cmath>

#include "environment/weather/no_weather_area.h"
#include "module/base/host_table.h"

const evalue_def_t env_snow_t::defs[] = {
    {"material_name", nullptr, ev_string, 0, precip_name_size, ev_field<&env_snow_t::material_name>, nullptr, nullptr,
     &defs[1]},
    {"flakes_count", nullptr, ev_int, 0, sizeof(i32), ev_field<&env_snow_t::flakes_count>, nullptr, nullptr, &defs[2]},
    {"bounding_range", nullptr, ev_vec3, 0, sizeof(vec3), ev_field<&env_snow_t::bounding_range>, nullptr, nullptr,
     &defs[3]},
    {"direction", nullptr, ev_vec3, 0, sizeof(vec3), ev_field<&env_snow_t::direction>, nullptr, nullptr, &defs[4]},
    {"drop_size", nullptr, ev_float, 0, sizeof(f32), ev_field<&env_snow_t::drop_size>, nullptr, nullptr, &defs[5]},
    {"falling_speed", nullptr, ev_float, 0, sizeof(f32), ev_field<&env_snow_t::falling_speed>, nullptr, nullptr,
     &defs[6]},
    {"jitter_size", nullptr, ev_float, 0, sizeof(f32), ev_field<&env_snow_t::jitter_size>, nullptr, nullptr, &defs[7]},
    {"rotate_jitter", nullptr, ev_float, 0, sizeof(f32), ev_field<&env_snow_t::rotate_jitter>, nullptr, nullptr,
     nullptr},
};

namespace {

constexpr f32 phase_chance = 0.1f;              // per frame, that one group's phase advances
constexpr f32 degrees_to_radians = 0.017453292f;
constexpr f32 flake_uv[snow_flake_vertices][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
// The corners of the square as multiples of the two half-axes, in the order of flake_uv.
constexpr f32 corner_a[snow_flake_vertices] = {-1, 1, 1, -1, 1, -1};
constexpr f32 corner_b[snow_flake_vertices] = {-1, -1, 1, -1, 1, 1};

}  // namespace

env_snow_t::env_snow_t() : precip_box_t(vec3(750.0f, 400.0f, 750.0f), 50.0f) {}

i32 env_snow_t::init(i32 stage)
{
    const i32 base = precip_box_t::init(stage);
    if (base != 0 || stage != 0) return base;
    // A negative count would become a huge unsigned number in the cast below.
    flakes_count = std::max(flakes_count, 0);
    const u32 count = static_cast<u32>(flakes_count);
    void* extra = nullptr;
    // The flake records share the block behind the vertices: 2000 flakes ask for 12000 vertices
    // plus 2000 records, all freed together by release.
    if (!setup(snow_flake_vertices * count, count * static_cast<u32>(sizeof(snow_flake_t)), &extra)) return -1;
    flakes = static_cast<snow_flake_t*>(extra);
    for (u32 n = 0; n < count; ++n) {
        flakes[n].p = inside_box(bounding_range);
        flakes[n].angle = 360.0f * host->sys_rand();
        // Texture coordinates are written once here, because build_vertices rewrites only the
        // positions.
        for (u32 v = 0; v < snow_flake_vertices; ++v) {
            texcoords[2 * (n * snow_flake_vertices + v)] = flake_uv[v][0];
            texcoords[2 * (n * snow_flake_vertices + v) + 1] = flake_uv[v][1];
        }
    }
    build_wobble();
    for (i32 k = 0; k < snow_groups; ++k) {
        spin_rate[k] = host->sys_rand() * rotate_jitter;
        phase[k] = k;
    }
    phase_counter = 0;
    bounding_radius = bounding_range.length();
    return 0;
}

void env_snow_t::build_wobble()
{
    vec3 previous;
    for (i32 k = 1; k < snow_groups; ++k) {
        vec3 point;
        for (int axis = 0; axis < 3; ++axis) point[axis] = host->sys_rand() * jitter_size;
        // Storing differences makes the ten steps cancel out: x values of 20 then 50 give steps of
        // 20 and 30, and the last step takes back whatever the ninth point reached.
        wobble[k - 1] = point - previous;
        previous = point;
    }
    wobble[snow_groups - 1] = -previous;
}

void env_snow_t::set_intensity(f32 value)
{
    // With 2000 flakes an intensity of 0.25 gives 500; one above 1 gives more than the pool holds,
    // which is why the loops clamp the count again.
    active_count = static_cast<u32>(static_cast<f32>(flakes_count) * std::max(value, 0.0f));
    if (value <= precip_off_intensity) {
        active = false;
        value = 0.0f;
    } else if (!active) {
        active = true;
        // Makes draw forget the centre from before the pause, so the flakes don't get the whole
        // distance travelled since as one step.
        first_frame = true;
    }
    intensity = value;
}

void env_snow_t::update(const vec3& movement, f32 dt, const precip_frame_t& frame)
{
    if (host->sys_rand() < phase_chance) {
        phase[phase_counter] = (phase[phase_counter] + 1) % snow_groups;
        phase_counter = (phase_counter + 1) % snow_groups;
    }
    // Positions are relative to the box, so the box's own movement is subtracted to leave the
    // flakes where they were in the world.
    const vec3 step = (direction * falling_speed + frame.wind) * dt - movement;
    for (i32 g = 0; g < snow_groups; ++g) {
        group_step[g] = wobble[phase[g]] * dt + step;
        group_spin[g] = dt * spin_rate[phase[g]];
    }
    const u32 count = std::min(active_count, static_cast<u32>(flakes_count));
    for (u32 n = 0; n < count; ++n) {
        snow_flake_t& f = flakes[n];
        const u32 g = n % snow_groups;
        // The area tests world points, hence the added centre; a flake inside it restarts at a
        // random spot on the top face.
        if (frame.area && frame.area->contains(f.p + frame.centre)) f.p = top_of_box(bounding_range);
        f.p += group_step[g];
        f.angle += group_spin[g];
        wrap(&f.p, bounding_range);
    }
}

void env_snow_t::build_vertices(const precip_frame_t& frame, mat4* world)
{
    // A world point at d from the camera's origin lies at (d . row 0, d . row 1, d . row 2) in
    // camera space; the camera's own matrix carries the squares back.
    const mat4& m = frame.camera;
    const vec3 rows[3] = {vec3(m.m[0][0], m.m[0][1], m.m[0][2]), vec3(m.m[1][0], m.m[1][1], m.m[1][2]),
                          vec3(m.m[2][0], m.m[2][1], m.m[2][2])};
    *world = m;
    const u32 count = std::min(active_count, static_cast<u32>(flakes_count));
    for (u32 n = 0; n < count; ++n) {
        const snow_flake_t& f = flakes[n];
        const f32 size = (0.7f + 0.3f * host->sys_rand()) * drop_size;
        const vec3 d = f.p + frame.centre - frame.eye;
        const vec3 c(d.dot(rows[0]), d.dot(rows[1]), d.dot(rows[2]));
        const f32 a = f.angle * degrees_to_radians;
        // The half-axes are perpendicular and have no z in camera space, which keeps the square
        // facing the viewer; at angle 0 the first corner is c + (-size, -size, 0).
        const vec3 half_a = vec3(std::cos(a), std::sin(a), 0.0f) * size;
        const vec3 half_b = vec3(-std::sin(a), std::cos(a), 0.0f) * size;
        for (u32 v = 0; v < snow_flake_vertices; ++v)
            positions[n * snow_flake_vertices + v] = c + half_a * corner_a[v] + half_b * corner_b[v];
    }
    vertex_count = snow_flake_vertices * count;
}
