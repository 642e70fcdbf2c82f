/*
 * Simulates rain as an array of drops in a box around the view and fades a looping sound with its
 * strength. Stage 0 of init must succeed first, as it provides the drop storage, the sound handle
 * and the squared distance limit the rest relies on. After that set_intensity picks how many drops
 * run and aims the volume ramp, which handler advances per frame. update moves the drops and
 * rewrites their triangles in place, and build_vertices supplies the vertex count and the matrix
 * that carries the box into the world.
 */
#include "environment/weather/env_rain.h"

#include <algorithm>
#include <cmath>

#include "environment/weather/no_weather_area.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "tolv/entity_proc.h"

// The last member of each entry points to the next one and null ends the chain, so a new entry
// must also be linked here.
const evalue_def_t env_rain_t::defs[] = {
    {"material_name", nullptr, ev_string, 0, precip_name_size, ev_field<&env_rain_t::material_name>, nullptr, nullptr,
     &defs[1]},
    {"item_count", nullptr, ev_int, 0, sizeof(i32), ev_field<&env_rain_t::item_count>, nullptr, nullptr, &defs[2]},
    {"bounding_range", nullptr, ev_vec3, 0, sizeof(vec3), ev_field<&env_rain_t::bounding_range>, nullptr, nullptr,
     &defs[3]},
    {"direction", nullptr, ev_vec3, 0, sizeof(vec3), ev_field<&env_rain_t::direction>, nullptr, nullptr, &defs[4]},
    {"falling_speed", nullptr, ev_float, 0, sizeof(f32), ev_field<&env_rain_t::falling_speed>, nullptr, nullptr,
     &defs[5]},
    {"drop_size", nullptr, ev_vec3, 0, sizeof(vec3), ev_field<&env_rain_t::drop_size>, nullptr, nullptr, &defs[6]},
    {"minimal_drop_distance", nullptr, ev_float, 0, sizeof(f32), ev_field<&env_rain_t::minimal_drop_distance>, nullptr,
     nullptr, &defs[7]},
    {"rain_volume", nullptr, ev_int, 0, sizeof(i32), ev_field<&env_rain_t::rain_volume>, nullptr, nullptr, &defs[8]},
    {"rain_sound", nullptr, ev_string, 0, precip_name_size, ev_field<&env_rain_t::rain_sound>, nullptr, nullptr,
     nullptr},
};

namespace {

constexpr i32 looped_sound = 4;   // _snd_new flag: plays until stopped

f32 clamp01(f32 v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

env_rain_t::env_rain_t() : precip_box_t(vec3(400.0f, 200.0f, 400.0f), 400.0f) {}

i32 env_rain_t::init(i32 stage)
{
    const i32 base = precip_box_t::init(stage);
    if (base != 0 || stage != 0) return base;
    // A negative count would turn into a huge unsigned number in the cast below.
    item_count = std::max(item_count, 0);
    void* extra = nullptr;
    if (!setup(3u * static_cast<u32>(item_count), 0, &extra)) return -1;
    drops = reinterpret_cast<rain_drop_t*>(positions);
    if (*rain_sound && host->_snd_new) {
        sound = host->_snd_new(rain_sound, looped_sound, reinterpret_cast<intptr_t>(proc));
        if (sound) host->snd_volume(sound, 0.0f);
    }
    active_count = static_cast<u32>(item_count);
    // A finished ramp at volume 0 keeps handler idle until set_intensity starts one.
    ramp_position = 1.0f;
    volume_now = 0.0f;
    for (i32 n = 0; n < item_count; ++n) drops[n].p = inside_box(bounding_range);
    if (sound) (void)host->snd_play(sound);
    intensity = 0.0f;
    // Converted in place so that update can compare squared lengths without a root: 75 becomes
    // 16875, a reach of about 130 units.
    minimal_drop_distance = 3.0f * minimal_drop_distance * minimal_drop_distance;
    return 0;
}

void env_rain_t::destroy(i32 stage)
{
    if (stage == 0 && sound) {
        host->snd_delete(sound);
        sound = 0;
    }
    // drops merely points into the positions array, so it is cleared here and not freed.
    drops = nullptr;
    precip_box_t::destroy(stage);
}

void env_rain_t::set_intensity(f32 value)
{
    bool restart = false;
    if (value > precip_off_intensity) {
        if (!active) {
            active = true;
            first_frame = true;
            volume_now = 0.0f;
            restart = true;
            if (sound) {
                host->snd_volume(sound, 0.0f);
                (void)host->snd_play(sound);
            }
        }
    } else {
        active = false;
        // With 0 the drop count falls to none at once, while the sound still fades out through the
        // ramp.
        value = 0.0f;
    }
    intensity = value;
    // Full volume is reached at half intensity: rain_volume 80 and intensity 0.3 give 0.48.
    const f32 target = static_cast<f32>(std::clamp(rain_volume, 0, 100)) * clamp01(2.0f * value) * 0.01f;
    // The environment hands the same intensity again every few frames: a ramp already on its way
    // to that volume runs on, so that a fade reaches its end.
    if (restart || target != ramp_target || ramp_position >= 1.0f) {
        // Starting from the current volume avoids a jump when the target changes halfway through a
        // ramp.
        ramp_start = volume_now;
        ramp_target = target;
        ramp_position = 0.0f;
    }
    // 2000 drops at intensity 0.25 leave 500 running; an intensity above 1 is capped by item_count
    // where the count is used.
    active_count = static_cast<u32>(static_cast<f32>(item_count) * value);
}

void env_rain_t::handler()
{
    entity_t::handler();
    if (!sound) return;
    game_world_t* world = game_world_of(proc);
    ramp(world ? world->frame_time() : 0.0f);
}

void env_rain_t::ramp(f32 dt)
{
    if (!sound || ramp_position >= 1.0f) return;
    ramp_position = std::min(1.0f, ramp_position + dt);
    // At position 1 this yields exactly ramp_target, so a fade to 0 ends in the stop below.
    volume_now = (1.0f - ramp_position) * ramp_start + ramp_position * ramp_target;
    if (volume_now > 0.0f)
        host->snd_volume(sound, volume_now);
    else if (host->snd_playing(sound))
        host->snd_stop(sound);
}

void env_rain_t::update(const vec3& movement, f32 dt, const precip_frame_t& frame)
{
    const vec3 velocity = direction * falling_speed + frame.wind;
    // Positions are relative to the box, so its own movement is subtracted to keep drops from
    // being dragged along with it.
    const vec3 step = velocity * dt - movement;
    vec3 heading = velocity;
    (void)heading.normalize();
    const vec3 angles = cartes_2_ypr(heading);
    const vec3 s = drop_size;
    // Odd drops take the first pair of head corners, even drops the second.
    const vec3 odd_a = normal_rotate(vec3(-s.x, s.y, -s.z), angles);
    const vec3 odd_b = normal_rotate(vec3(s.x, -s.y, -s.z), angles);
    const vec3 even_a = normal_rotate(vec3(s.x, s.y, -s.z), angles);
    const vec3 even_b = normal_rotate(vec3(-s.x, -s.y, -s.z), angles);
    const u32 count = std::min(active_count, static_cast<u32>(item_count));
    for (u32 n = 0; n < count; ++n) {
        rain_drop_t& d = drops[n];
        d.p += step;
        // The area is tested in world space, hence the added centre. Moving and wrapping come
        // before the corners are built, so a relocated drop does not stretch its triangle across
        // the box.
        if (frame.area && frame.area->contains(d.p + frame.centre)) d.p = top_of_box(bounding_range);
        wrap(&d.p, bounding_range);
        if ((d.p + frame.centre - frame.ahead).length_sq() >= minimal_drop_distance) {
            d.a = d.p + (n & 1u ? odd_a : even_a);
            d.b = d.p + (n & 1u ? odd_b : even_b);
        } else {
            // Three equal points make a triangle without area, which hides the drop yet keeps
            // three vertices for each one.
            d.a = d.b = d.p;
        }
    }
}

void env_rain_t::build_vertices(const precip_frame_t& frame, mat4* world)
{
    const u32 count = std::min(active_count, static_cast<u32>(item_count));
    // The cap of 8001 is a multiple of three, so it cannot cut a triangle apart.
    vertex_count = std::min(3u * count, rain_max_vertices);
    *world = mat4::identity();
    world->m[3][0] = frame.centre.x;   // the last row translates
    world->m[3][1] = frame.centre.y;
    world->m[3][2] = frame.centre.z;
}
