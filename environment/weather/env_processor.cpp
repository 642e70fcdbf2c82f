/*
 * Runs the level's clock, wind, temperature and weather, and passes the results to the fog record,
 * the sun's light and the bound children. Init stage 0 lends the records and binds the children,
 * load_params sets the day's ranges and rates, and set_time_of_day places the clock within them.
 * The handler then moves clock and wind every frame and at intervals repeats one fixed sequence:
 * sun position, weather, lighting. The weather needs the sun's elevation, and the lighting works
 * from the weather just computed. Materials, children and areas are counted references, which
 * release_all gives back.
 */
#include "environment/weather/env_processor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <strings.h>

#include "environment/utility/ambient_server.h"
#include "environment/weather/no_weather_area.h"
#include "environment/weather/precip_box.h"
#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "tolv/c_item.h"
#include "tolv/console.h"
#include "tolv/def_obj.h"
#include "tolv/entity_reg.h"
#include "tolv/vtext.h"

const env_wind_class_t env_wind_classes[] = {
    {"@@g_hd_wind0@@", 1.0f, 0.5f},    {"@@g_hd_wind1@@", 8.0f, 2.5f},   {"@@g_hd_wind2@@", 19.0f, 5.0f},
    {"@@g_hd_wind3@@", 25.0f, 10.0f},  {"@@g_hd_wind4@@", 3.37e38f, 15.0f}, {nullptr, 0.0f, 0.0f},
};

const env_start_hour_t env_start_hours[] = {
    {"@@g_en_05@@@@g_en_am@@", 0},  {"@@g_en_06@@@@g_en_am@@", 1},  {"@@g_en_07@@@@g_en_am@@", 2},
    {"@@g_en_08@@@@g_en_am@@", 3},  {"@@g_en_09@@@@g_en_am@@", 4},  {"@@g_en_10@@@@g_en_am@@", 5},
    {"@@g_en_11@@@@g_en_am@@", 6},  {"@@g_en_12@@@@g_en_pm@@", 7},  {"@@g_en_13@@@@g_en_pm@@", 8},
    {"@@g_en_14@@@@g_en_pm@@", 9},  {"@@g_en_15@@@@g_en_pm@@", 10}, {"@@g_en_16@@@@g_en_pm@@", 11},
    {"@@g_en_17@@@@g_en_pm@@", 12}, {"@@g_en_18@@@@g_en_pm@@", 13}, {"@@g_en_19@@@@g_en_pm@@", 14},
    {"@@g_en_20@@@@g_en_pm@@", 15}, {"@@g_en_21@@@@g_en_pm@@", 16}, {nullptr, 0},
};

// Each row points to the next by index and the last one to object_e::defs, so a row inserted here
// means renumbering the links after it.
const evalue_def_t env_processor_t::defs[] = {
    {"near_clip_dist", "17.0", ev_float, 0, sizeof(f32), ev_field<&env_processor_t::near_clip_dist>, nullptr, nullptr,
     &defs[1]},
    {"far_clip_dist_min", "6000.0", ev_float, 0, sizeof(f32), ev_field<&env_processor_t::far_clip_dist_min>, nullptr,
     nullptr, &defs[2]},
    {"far_clip_dist_max", "10000.0", ev_float, 0, sizeof(f32), ev_field<&env_processor_t::far_clip_dist_max>, nullptr,
     nullptr, &defs[3]},
    {"skybox_offset", "70.0", ev_float, 0, sizeof(f32), ev_field<&env_processor_t::skybox_offset>, nullptr, nullptr,
     object_e::defs},
};

// The leading 4 is the number of stages listed and has to change with the list.
const entity_stages_t env_processor_t::init_stages = {4, {-11, -10, 0, 10}};

namespace {

constexpr const char* default_sun_material = "/materials/effects/sun.mat";
constexpr const char* default_halo_material = "/materials/effects/halo1.mat";
constexpr f32 weather_speed_scale = 0.00009259259f;   // per game second, of the definition's speed
constexpr f32 temp_rate_scale = 0.000046296296f;      // degrees per game second, of the definition's rate
constexpr f32 hunt_field_of_view = 65.0f;             // degrees
constexpr u32 world_user_type = 4;                    // the engine's kind word of an environment

f32 real_of(const def_obj_t* object, const char* key, f32 fallback)
{
    return object ? object->get_real(key, fallback) : fallback;
}

vec3 point_of(const def_obj_t* object, const char* key, const vec3& fallback)
{
    vec3 p = fallback;
    // p is set again after a failed get_point, so nothing the call may have written before failing
    // gets through.
    if (!object || !object->get_point(key, &p.x)) p = fallback;
    return p;
}

const char* text_of(const def_obj_t* object, const char* key, const char* fallback)
{
    return object ? object->get_dvalue(key, fallback) : fallback;
}

f32 rand_unit()
{
    return host->sys_rand();
}

// Julian date of local midnight on the 15th of the month: 2003, or 2002 for January and
// February, which count as months 13 and 14 of the year before.
f64 julian_midnight(i32 month, f32 gmt_hours)
{
    const i32 m = month <= 2 ? month + 12 : month;
    const i32 y = month <= 2 ? 2002 : 2003;
    // For July at GMT+1 this is 731595 + 244 - 15 + 1721011.5 = 2452835.5, less 1/24 of a day
    // because local midnight comes an hour before midnight in Greenwich.
    return std::trunc(365.25 * y) + std::trunc(30.6001 * (m + 1)) - 15.0 + 1721011.5 - gmt_hours / 24.0;
}

}  // namespace

// The no-weather list takes its first block with its first area.
env_processor_t::env_processor_t() = default;

env_processor_t::~env_processor_t()
{
    release_all();
    if (areas) host->mem_sys_free(areas);
    areas = nullptr;
    area_capacity = 0;
}

// ---- Life ---------------------------------------------------------------------------------------

i32 env_processor_t::init(i32 stage)
{
    const i32 base = object_e::init(stage);
    if (base != 0) return base;
    if (stage == -11) {
        if (game_bridge_t* bridge = game_world_bridge(proc)) registered = bridge->register_slot(slot_environment, item);
    } else if (stage == 0) {
        apply_clip_distances();
        state = env_state_t{};
        // Only the level's registered environment lends its fog and light to the world: a refused
        // second one would take the first one's place, and withdraw it again at its destroy.
        game_world_t* world = registered ? game_world_of(proc) : nullptr;
        // The world receives the address of the record, so destroy at stage 0 must withdraw it
        // before this object goes; the sun light below is lent the same way.
        if (world) world->set_env_state(&state);
        build_sky_geometry();
        (void)build_sky_batches();   // reported; the level goes on without a sky
        user_type = world_user_type;
        sun_light = r_light_t{};
        if (world) world->set_sun_light(&sun_light);
        bind_children();
        sky_loaded = false;
        area_countdown = 0.0f;
    }
    return 0;
}

void env_processor_t::destroy(i32 stage)
{
    if (stage == 0) {
        // registered tells whether there is anything to withdraw, so it is read here before it is
        // cleared.
        if (game_world_t* world = registered ? game_world_of(proc) : nullptr) {
            world->clear_env_state();
            world->clear_sun_light();
        }
        registered = false;
        release_all();
    }
    object_e::destroy(stage);
}

// Every reference the environment holds: the sun's materials, the children, the sky (its
// materials and prototypes) and the no-weather areas (the list's block stays for the destructor).
void env_processor_t::release_all()
{
    release_sun();
    release_children();
    release_sky_materials();
    release_sky_batches();
    item_ref_reset(&current_area);
    for (u32 i = 0; i < area_count; ++i) item_ref_reset(&areas[i]);
    area_count = 0;
}

// A child is bound by its class name; a later child of the same class takes the place of the
// earlier one, whose reference goes back.
void env_processor_t::bind_children()
{
    for (entity_base_t* child = first_child; child; child = child->next_sibling) {
        const char* name = child->reg ? child->reg->name : nullptr;
        c_item_t** slot = nullptr;
        if (!name || !child->item) continue;
        if (strcasecmp(name, "env.rain") == 0) slot = &rain_item;
        else if (strcasecmp(name, "env.snow") == 0) slot = &snow_item;
        else if (strcasecmp(name, "utils.ambient_server") == 0) slot = &ambient_item;
        // An unknown class has no slot, and a child already bound keeps its single reference, so
        // binding twice does not count it twice.
        if (!slot || *slot == child->item) continue;
        host->ci_inc_refs(child->item);
        item_ref_reset(slot);
        *slot = child->item;
    }
}

void env_processor_t::release_children()
{
    item_ref_reset(&rain_item);
    item_ref_reset(&snow_item);
    item_ref_reset(&ambient_item);
}

void env_processor_t::release_sun()
{
    item_ref_reset(&sun_material);
    item_ref_reset(&halo_material);
}

// ---- Parameters ---------------------------------------------------------------------------------

void env_processor_t::load_params(const def_obj_t* area, const def_obj_t* weather_def, const vec3& wind)
{
    // A definition without a month reads 0 and is clamped to January; July applies only when there
    // is no definition at all.
    const i32 month = weather_def ? std::clamp(weather_def->get_int("month", 0), 1, 12) : 7;

    if (weather_def && ambient_item) {
        if (auto* ambient = dynamic_cast<ambient_server_t*>(static_cast<entity_base_t*>(ambient_item->data)))
            (void)ambient->load(weather_def->get_value("ambients"), weather_def->get_value("loops"));
    }

    // The old references go back before the two pointers are overwritten below, otherwise a second
    // load would lose them.
    release_sun();
    sun_material = host->mm_precache(text_of(weather_def, "sun_material", default_sun_material));
    halo_material = host->mm_precache(text_of(weather_def, "sun_halo_material", default_halo_material));
    char sun_path[64];
    std::snprintf(sun_path, sizeof sun_path, "/defs/sun/%s.def", text_of(weather_def, "sun", "default"));
    load_sun_colours(sun_path);

    state.enabled = 1;
    state.mode = 2;
    state.start = real_of(weather_def, "fog_start", 100.0f);
    state.end = real_of(weather_def, "fog_end", 5000.0f);
    for (f32& c : state.colour) c = 0.0f;
    fog_tint = point_of(weather_def, "fog_color", vec3(1.0f, 1.0f, 1.0f));
    fog_intensity = real_of(weather_def, "fog_intensity", 0.0f);
    update_sun_by_fog = weather_def ? weather_def->get_bool("update_sun_by_fog", false) : false;
    (void)load_sky(text_of(weather_def, "sky", "default"));

    // The point carries the low in x and the high in y; z is not read.
    const vec3 temps = point_of(weather_def, "day_temp", vec3(10.0f, 25.0f, 0.0f));
    day_low = temps.x;
    day_high = temps.y;

    vec3 dir = wind;
    vec3_normalize(dir);
    base_wind_dir = dir;
    wind_dir = dir;
    base_wind_yaw = cartes_2_ypr(dir).y;
    wind_yaw = base_wind_yaw;
    wind_target_yaw = base_wind_yaw - 20.0f * rand_unit();

    wind_speed = real_of(weather_def, "wind_speed", 15.0f) * env_mph;
    // Finds the first row whose bound is not below the wind: the default 15 mph passes 1 and 8 and
    // stops at 19, which is class 2. Looking at the next row's label keeps the index off the
    // terminating row at any speed.
    wind_class = 0;
    while (env_wind_classes[wind_class + 1].label && env_wind_classes[wind_class].bound * env_mph < wind_speed)
        ++wind_class;

    base_weather = real_of(weather_def, "weather_cond", 0.1f);
    weather = base_weather;
    weather_variability = real_of(area, "weather_cond_variability", 0.2f);
    // With the defaults this is 2 x 0.2 / 10800 per game second, so the weather needs three game
    // hours to cross 0.4, the full width of the range its targets are drawn from.
    weather_speed = real_of(area, "weather_cond_change_speed", 2.0f) * weather_variability * weather_speed_scale;
    // The draw runs from base + variability down to base - variability: with the defaults 0.3 down
    // to -0.1, which the clamp cuts to 0.
    weather_target = std::clamp(base_weather + weather_variability - 2.0f * rand_unit() * weather_variability, 0.0f, 1.0f);

    temp_rate = real_of(area, "temp_change_speed", 10.0f) * temp_rate_scale;
    // Bad weather slows warming and cooling alike: at condition 1 a fifth of the rate is left, at
    // the default 0.1 it is 92 percent.
    if (base_weather != 0.0f) temp_rate *= 1.0f - 0.8f * base_weather;

    latitude = real_of(area, "map_latitude", 50.0833f);
    longitude = real_of(area, "map_longitude", 14.4166f);
    julian_date = julian_midnight(month, real_of(area, "map_gmt", 1.0f));

    if (game_world_t* world = game_world_of(proc)) world->mark_sky_dirty();
}

// Rebuilds the temperature from the hour instead of stepping to it: it climbs from day_low after
// 07:00 and drops after 20:00, each move capped at the day's range. With load_params' defaults,
// hours = 7 is 12:00, and five hours at about 1.53 degrees give 10 + 7.67 = 17.67. The rates and
// ranges come from load_params, so that call belongs before this one.
void env_processor_t::set_time_of_day(f32 hours)
{
    // An hour that is not a number would stop the clock for good: it sets 05:00 instead.
    const f32 t = (std::isfinite(hours) ? hours : 0.0f) + 5.0f;
    time_of_day = t * 3600.0f;
    const f32 range = day_high - day_low;
    // The upper limit is kept at 0 or more because std::clamp needs its bounds in order, even when
    // the low temperature lies above the high one.
    const f32 rise = std::clamp((t - 7.0f) * 3600.0f * temp_rate, 0.0f, std::max(range, 0.0f));
    const f32 fall = std::clamp((t - 20.0f) * 3600.0f * temp_rate, 0.0f, std::max(range, 0.0f));
    temperature = day_low + rise - fall;

    f32 azimuth = 0.0f, elevation = 0.0f;
    update_sun_position(time_of_day, &azimuth, &elevation);
    // A step of 0 moves neither temperature nor weather, but rain, snow, fog and clouds are
    // derived anew for this hour.
    update_weather(elevation, 0.0f);
    update_lighting(azimuth, elevation);
    // Without this the next update in handler would take the jump of the clock for elapsed time
    // and move temperature and weather by it.
    last_update = time_of_day;
    update_countdown = 0.0f;
}

void env_processor_t::get_conditions(f32 out[5]) const
{
    out[0] = day_high;
    out[1] = day_low;
    out[2] = wind_speed;
    out[3] = base_wind_yaw;
    out[4] = base_weather;
}

void env_processor_t::get_sun_vector(vec3* out) const
{
    if (out) *out = light_direction();
}

void env_processor_t::apply_clip_distances()
{
    game_bridge_t* bridge = game_world_bridge(proc);
    if (!bridge) return;
    f32 k = 1.0f;
    if (bridge->mode == bridge_mode_hunt) {
        const cvar_t* zclip = host->cvar_get("g_zclip");
        const f32 value = zclip ? v_atof(cvar_t::get_value(zclip)) : 0.5f;
        // In a hunt the setting maps 0 to 0.5 and 1 to 2.0, and negative values count as 0. With
        // the default distances, the fallback 0.5 gives k = 1.25 and a far clip of 6000 + 4000 x
        // 1.25 = 11000; outside a hunt k stays 1, which gives 10000.
        k = std::max(0.0f, value) * 1.5f + 0.5f;
    }
    bridge->near_clip = near_clip_dist;
    bridge->far_clip = far_clip_dist_min + (far_clip_dist_max - far_clip_dist_min) * k;
    bridge->fov = hunt_field_of_view;
}

// The cone is made for the first wind strong enough and kept: the animals' scent cone does not
// change its width with the weather.
bool env_processor_t::wind_rotate(vec3* v, bool select)
{
    if (!v) return false;
    if (!cone_built) {
        if (wind_speed < 0.05f) return false;
        // Stronger wind narrows the cone: 15 mph is 335.28 units per second, so the angle is 45 /
        // 5.83, about 7.7 degrees.
        const f32 angle = 45.0f / (1.0f + wind_speed * 0.02f * 0.72f);
        cone.identity();
        cone.rotate(vec3(0.0f, angle, 0.0f));
        cone_built = true;
    }
    *v = select ? cone.transform_normal(*v) : cone.inverse_point(*v);   // the cone has no translation
    return true;
}

bool env_processor_t::add_no_weather_area(c_item_t* area)
{
    if (!area) return false;
    if (area_count == area_capacity) {
        const u32 grown = area_capacity ? area_capacity * 2 : env_area_list_start;
        auto* block = static_cast<c_item_t**>(host->mem_sys_alloc(grown * sizeof(c_item_t*)));
        // The old block is freed only after the copy, so running out of memory here leaves the
        // list as it was.
        if (!block) {
            error("[env_processor_t] no memory for %u no-weather areas", grown);
            return false;
        }
        for (u32 i = 0; i < area_count; ++i) block[i] = areas[i];
        if (areas) host->mem_sys_free(areas);
        areas = block;
        area_capacity = grown;
    }
    // Each slot owns one reference, which release_all gives back slot by slot; an area added twice
    // takes two slots.
    host->ci_inc_refs(area);
    areas[area_count++] = area;
    return true;
}

// ---- The frame ----------------------------------------------------------------------------------

void env_processor_t::handler()
{
    object_e::handler();
    game_world_t* world = game_world_of(proc);
    const f32 dt = world ? world->frame_time() : 0.0f;
    if (!time_frozen) time_of_day += env_clock_rate * dt;
    handle_wind(dt);

    // This counts up to the period. At ten game seconds per real second, one period is about 2
    // game seconds. Resetting to 0 drops a long frame's overshoot from the timer only, since the
    // weather's step is taken from the clock itself; with the clock frozen that step is 0.
    update_countdown += dt;
    if (update_countdown >= env_update_period) {
        f32 azimuth = 0.0f, elevation = 0.0f;
        update_sun_position(time_of_day, &azimuth, &elevation);
        update_weather(elevation, time_of_day - last_update);
        update_lighting(azimuth, elevation);
        last_update = time_of_day;
        update_countdown = 0.0f;
        if (world) world->mark_sky_dirty();
    }
    search_no_weather_area(dt);
}

// The heading wanders past its target at the class's rate; each time it crosses, a new target is
// drawn within 10 degrees either side of the base heading.
void env_processor_t::handle_wind(f32 dt)
{
    const f32 rate = env_wind_classes[wind_class].wander;
    const bool above = wind_yaw > wind_target_yaw;
    wind_yaw += above ? -rate * dt : rate * dt;
    // above holds the side of the target before the move, so a different side now means the
    // heading has crossed it. A draw of 0 puts the new target 10 degrees over the base heading, a
    // draw of 1 puts it 10 degrees under.
    if ((wind_yaw > wind_target_yaw) != above) wind_target_yaw = base_wind_yaw + 10.0f - 20.0f * rand_unit();
    wind_dir = ypr_2_cartes(vec3(0.0f, wind_yaw, 0.0f));
}

void env_processor_t::search_no_weather_area(f32 dt)
{
    if (area_countdown > 0.0f) {
        area_countdown -= dt;
        return;
    }
    // Restarted before the early return below, so a missing avatar also waits a full period for
    // the next try. Init leaves the countdown at 0, which makes the first frame search at once.
    area_countdown = env_area_search_period;
    game_bridge_t* bridge = game_world_bridge(proc);
    c_item_t* avatar_item = bridge ? bridge->get(slot_avatar) : nullptr;
    const auto* avatar = avatar_item ? dynamic_cast<const object_e*>(static_cast<entity_base_t*>(avatar_item->data)) : nullptr;
    if (!avatar) return;
    c_item_t* nearest = nullptr;
    f32 best = 0.0f;
    for (u32 i = 0; i < area_count; ++i) {
        const f32 measure = area_measure(areas[i], avatar->position);
        // The first area is taken whatever its measure, and on a tie the earlier one stays.
        if (!nearest || measure < best) {
            nearest = areas[i];
            best = measure;
        }
    }
    // The new reference is taken before the old one is given back, as both may be the same area.
    // An empty list leaves current_area null.
    if (nearest) host->ci_inc_refs(nearest);
    item_ref_reset(&current_area);
    current_area = nearest;
}

// ---- Weather ------------------------------------------------------------------------------------

void env_processor_t::update_weather(f32 elevation, f32 step)
{
    // The air warms while the sun stands at 20 degrees or higher and cools below that.
    temperature += elevation >= 20.0f ? step * temp_rate : -step * temp_rate;
    // std::min and std::max put the bounds in order for std::clamp, should the definition give a
    // low above its high.
    temperature = std::clamp(temperature, std::min(day_low, day_high), std::max(day_low, day_high));

    const bool above = weather > weather_target;
    weather += above ? -step * weather_speed : step * weather_speed;
    weather = std::clamp(weather, 0.0f, 1.0f);
    // Reaching the target exactly from below counts as crossing. With a plain > here, a weather
    // clamped to 1 would never pass a target of 1 and would stay there.
    if ((weather >= weather_target) != above)
        weather_target =
            std::clamp(base_weather + weather_variability - 2.0f * rand_unit() * weather_variability, 0.0f, 1.0f);

    rain = 0.0f;
    snow = 0.0f;
    if (weather > 0.7f) {
        // k grows from 0 at weather 0.7 to about 1 at weather 1, and rain and snow share it by
        // temperature. From 0.05 degrees up all of it is rain, from -0.05 down all of it is snow,
        // and in between they mix: weather 0.85 at 0 degrees gives k = 0.5, so 0.25 of each.
        const f32 k = (weather - 0.7f) * 3.33333f;
        rain = std::clamp((temperature + 0.05f) * k * 10.0f, 0.0f, k);
        snow = std::clamp((0.05f - temperature) * k * 10.0f, 0.0f, k);
    }
    set_rain_intensity(rain);
    set_snow_intensity(snow);

    // Precipitation adds at most about 0.05 to the definition's own fog. Rain at 0.5 without other
    // fog gives 0.025 and a density of 0.00009; a fog under 0.01 turns the density off.
    fog = std::clamp(0.05f * (rain + snow) + fog_intensity, 0.0f, 1.0f);
    state.density = fog >= 0.01f ? fog * 0.0036f : 0.0f;

    // The high layer fades in from weather 0.1 and is full at 0.5; the low layer starts at 0.3 and
    // is full only at 1.
    set_cloud_alphas(std::clamp((weather - 0.1f) * 2.5f, 0.0f, 1.0f), std::clamp((weather - 0.3f) * 1.4285715f, 0.0f, 1.0f));

    // light_colour is still the one packed by the previous lighting update, since both callers run
    // update_lighting after this method. The fog factor reaches 0 at fog 0.125 and is negative
    // beyond that.
    brightness = (1.0f - 8.0f * fog) * (light_colour[0] + light_colour[1] + light_colour[2]) / (3.0f * 255.0f);
}

// ---- Children -----------------------------------------------------------------------------------

namespace {

precip_box_t* precip_of(c_item_t* item)
{
    // A null item, null data or an entity of another class all give null, on which the two setters
    // below do nothing.
    return item ? dynamic_cast<precip_box_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
}

}  // namespace

void env_processor_t::set_rain_intensity(f32 intensity)
{
    if (precip_box_t* box = precip_of(rain_item)) box->set_intensity(intensity);
}

void env_processor_t::set_snow_intensity(f32 intensity)
{
    if (precip_box_t* box = precip_of(snow_item)) box->set_intensity(intensity);
}

// Falling rain and snow take the sky colour while they fall.
void env_processor_t::apply_light_colour_to_children()
{
    precip_box_t* rain_box = rain > 0.0f ? precip_of(rain_item) : nullptr;
    precip_box_t* snow_box = snow > 0.0f ? precip_of(snow_item) : nullptr;
    if (rain_box) rain_box->set_color(light_colour);
    if (snow_box) snow_box->set_color(light_colour);
}

f32 env_processor_t::area_measure(c_item_t* area, const vec3& point)
{
    const auto* box = area ? dynamic_cast<const no_weather_area_t*>(static_cast<entity_base_t*>(area->data)) : nullptr;
    // The fallback is close to the largest f32, so an item that is not a no-weather area loses to
    // a real one at any ordinary distance.
    return box ? box->distance_measure(point) : 3.37e38f;
}

// ---- Sun colours --------------------------------------------------------------------------------

const vec3* env_processor_t::sun_colours(i32 which) const
{
    // Any index other than 0 or 1 selects the specular colours.
    return which == 0 ? sun_table.ambient() : which == 1 ? sun_table.diffuse() : sun_table.specular();
}

void env_processor_t::load_sun_colours(const char* path)
{
    (void)sun_table.load(path);   // a file that cannot be read is reported and keeps the colours
}

// The editor opens at the hour the scene is lit for; an empty path (the last load failed)
// refuses it.
void env_processor_t::edit_sun_colors()
{
    (void)sun_table.edit(sun_hour, this);
}
