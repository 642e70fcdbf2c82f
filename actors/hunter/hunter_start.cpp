// The hunter's death, the orbit look of the dead, the vehicles of the equipment list and the
// free hunt's opening glimpse of an animal.
#include <cmath>
#include <cstdio>

#include "actors/hunter/hunter.h"
#include "actors/hunter/hunter_links.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/base/whole_number.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/lcl.h"

namespace {

constexpr const char* compass_keys[4] = {"@@g_ht_north@@", "@@g_ht_west@@", "@@g_ht_south@@", "@@g_ht_east@@"};

f32 clampf(f32 v, f32 lo, f32 hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

// The compass word of a heading: north around 0 degrees, then west, south and east by quarters.
const char* hunter_compass(f32 heading)
{
    f32 h = std::fmod(heading + 45.0f, 360.0f);
    if (h < 0.0f) h += 360.0f;
    // A heading that is not a number (nor its remainder, an infinite one) reads north.
    i32 quarter = 0;
    (void)whole_clamped(h / 90.0f, 0, 3, &quarter);
    return compass_keys[quarter];
}

// Yards shown to the player, down to whole tens.
i32 hunter_glimpse_yards(f32 distance)
{
    // Held to what an i32 holds; a distance that is not a number reads 0.
    i32 yards = 0;
    (void)whole_clamped(static_cast<f64>(distance) * hunter_yards_per_unit, 0, INT32_MAX, &yards);
    return yards / 10 * 10;
}

// The localised line of the glimpse with its "%d" taken by the yards and its "%s" by the
// compass word. The line comes from the data, so it is never used as a printf format: only
// those two places are filled, anything else stays as written; a line without them gets both
// appended.
void hunter_glimpse_text(i32 yards, const char* compass_key, char* out, u32 size)
{
    if (!out || size == 0) return;
    char line[hunter_text_size], compass[64], number[16];
    (void)lcl_translate("@@g_ht_glimpseanimal@@", line, sizeof line);
    (void)lcl_translate(compass_key, compass, sizeof compass);
    std::snprintf(number, sizeof number, "%d", yards);
    u32 n = 0;
    bool put_yards = false, put_compass = false;
    const auto append = [&](const char* t) {
        for (; *t && n + 1 < size; ++t) out[n++] = *t;
    };
    for (const char* p = line; *p && n + 1 < size; ++p) {
        if (p[0] == '%' && p[1] == 'd' && !put_yards) {
            append(number);
            put_yards = true;
            ++p;
        } else if (p[0] == '%' && p[1] == 's' && !put_compass) {
            append(compass);
            put_compass = true;
            ++p;
        } else {
            out[n++] = *p;
        }
    }
    if (!put_yards && !put_compass) {
        append(" ");
        append(number);
        append(" ");
        append(compass);
    }
    out[n] = '\0';
}

void hunter_t::die()
{
    if (is_dead()) return;
    death_requested = 0;
    hunter_drop_grass(this);
    (void)hunter_publish_carcass(this);
    carcass_published = 1;
    drop_off_utility();
    posture = hunter_dead;
    move_state = hunter_still;
    game_bridge_t* b = bridge();
    if (b) b->flash_color(hunter_flash_death, 0.3f, 5.0f);
    hunter_hud_message(this, "@@g_ht_died@@", hunter_died_message_time);
    if (view_mode == hunter_view_first) {
        view_mode = hunter_view_external;
        return_view_mode = hunter_view_external;
        view_transition = -1;
        transition_progress = 0.0f;
    }
    if (pba_inst_t* inst = instance()) (void)inst->force_behavior(behaviors[hb_death], hunter_channel_pose, 5.0f);
    play_random(effects[hunter_effect_death], 1.0f, nullptr);
}

// Dead or posing for the photo, the player still turns the orbit camera around the body;
// "photopose" ends the pose.
void hunter_t::dead_step(f32 dt)
{
    orbit_input(dt);
    if (posing && host->inp_impulse_is_activated(hunter_photopose_impulse)) photo_pose(false);
}

void hunter_t::orbit_input(f32 dt)
{
    game_bridge_t* b = bridge();
    const f32 s = b ? b->look_scale : 1.0f;
    const auto value = [](i32 impulse) { return host->inp_impulse_value(impulse); };
    orbit_yaw += (value(0x96) - value(0x97)) * hunter_turn_rate * dt + (value(0x6e) - value(0x6f)) * s;
    orbit_pitch += (value(0x71) - value(0x70)) * s + (value(0x6b) - value(0x6c)) * hunter_turn_rate * dt;
    orbit_distance = clampf(orbit_distance + (value(0x9b) - value(0x9a)) * hunter_zoom_rate * dt, hunter_orbit_min,
                            hunter_orbit_max);
    orbit_pitch = clampf(orbit_pitch, -hunter_orbit_pitch_limit, hunter_orbit_pitch_limit);
    orbit_yaw = std::fmod(orbit_yaw, 360.0f);
    if (orbit_yaw < 0.0f) orbit_yaw += 360.0f;
}

void hunter_t::create_vehicles()
{
    pprofile_t* profile = game_get_profile();
    game_world_t* world = game_world_of(proc);
    if (!profile || !world) return;
    for (i32 i = 0; i < profile->gear.count(); ++i) {
        const def_obj_t* entry = profile->gear.get(i);
        if (!entry || !entry->based_on("vehicle_base")) continue;
        const char* script = entry->get_dvalue("script", "");
        if (!world->clone_block(script)) host->error("create_vehicles: cannot spawn %s.", script);
    }
}

// A free hunt opens with a look at the animal nearest the hunter, from 1250 units away on a
// random side, raised until the line to the animal is clear.
void hunter_t::start_glimpse()
{
    glimpse_timer = -1.0f;
    c_item_t* animal_item = hunter_pick_animal(this, position);
    auto* animal = animal_item ? dynamic_cast<object_e*>(static_cast<entity_base_t*>(cache_item_lock(animal_item))) : nullptr;
    if (!animal) {
        if (animal_item) {
            cache_item_unlock(animal_item);
            host->ci_dec_refs(animal_item);
        }
        return;
    }
    const vec3 at = animal->position;
    cache_item_unlock(animal_item);
    glimpse_animal = animal_item;
    glimpse_timer = hunter_glimpse_time;
    glimpse_fade = 0;
    glimpse_target = vec3(at.x, at.y + hunter_animal_eye, at.z);

    const vec3 to_animal(at.x - position.x, 0.0f, at.z - position.z);
    const vec3 heading = cartes_2_ypr(to_animal);
    char text[hunter_text_size];
    hunter_glimpse_text(hunter_glimpse_yards((at - position).length()), hunter_compass(heading.y), text, sizeof text);
    hunter_hud_message(this, text, hunter_glimpse_time);

    game_world_t* world = game_world_of(proc);
    const f32 side = host->sys_rand() * 360.0f;
    const cd_filter_t filter{&cd_filter_by_mode, 0};
    for (i32 i = 0; i < hunter_glimpse_tries; ++i) {
        const vec3 dir = ypr_2_cartes(vec3(10.0f * static_cast<f32>(i), side, 0.0f));
        glimpse_camera = vec3(at.x, at.y + hunter_glimpse_rise, at.z) + dir * hunter_glimpse_distance;
        if (world && phys_line_clear(world->physics(), &glimpse_target, &glimpse_camera, &filter, nullptr, 0, 0)) break;
    }
    hunter_hud_fade_panel(this, 1);
    if (game_bridge_t* b = bridge()) b->scene_ready = false;
}

void hunter_t::run_glimpse(f32 dt)
{
    if (!glimpse_animal) return;
    glimpse_timer -= dt;
    game_bridge_t* b = bridge();
    if (glimpse_timer < 0.5f && !glimpse_fade) {
        glimpse_fade = 1;
        if (b) b->flash_color(hunter_flash_black, 0.5f, 0.3f);
    }
    if (glimpse_timer >= 0.0f) return;
    host->ci_dec_refs(glimpse_animal);
    glimpse_animal = nullptr;
    hunter_hud_fade_panel(this, 0);
    if (b) b->scene_ready = true;
}
