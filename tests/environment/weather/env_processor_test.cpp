// The environment: the sun's course on a July day at the default place and the lift near the
// horizon, the clock and the temperature of a start hour, the weather's rain, snow and fog, the
// wind classes and the scent cone, the sky's files; then in a running world its registration,
// its children, a frozen clock, the sky's batches and cloud layers, and the console's clock.
#include "environment/weather/env_processor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "module/base/cache_item.h"
#include "module/game_world_proc.h"
#include "platform/host/gfx_devices.h"
#include "render/shader_fog_light.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/c_item.h"
#include "tolv/console.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/r_packet.h"
#include "tolv/render_queue.h"
#include "tolv/vtext.h"

namespace {

constexpr f32 hour = 3600.0f;   // game seconds

// Degrees of an azimuth folded into [0, 360).
f32 compass(f32 azimuth)
{
    return std::fmod(azimuth + 720.0f, 360.0f);
}

// ---- The environment on its own -----------------------------------------------------------------

class env_processor_unit_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_table(&table);
        write_file("/defs/skies.def", "default { up = \"/m/up.mat\" side00 = \"/m/side.mat\" }\n");
    }
    void TearDown() override
    {
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }

    // A definition object read from text, kept by the fixture.
    const def_obj_t* def(const std::string& text)
    {
        pools.emplace_back(new def_pool_t);
        EXPECT_TRUE(pools.back()->read_from(text.c_str(), -1, "test.def"));
        return pools.back()->get(0);
    }

    host_api_t table{};
    std::vector<std::unique_ptr<def_pool_t>> pools;
};

// July 15 at 50.0833 N, 14.4166 E, one hour east of Greenwich: the sun culminates at 61.5
// degrees at 12:08 in the south.
TEST_F(env_processor_unit_t, on_a_july_day_the_sun_culminates_near_61_5_degrees_at_12_08_in_the_south)
{
    env_processor_t env;
    env.load_params(nullptr, nullptr, vec3(0.0f, 0.0f, -1.0f));
    f32 highest = -90.0f, at = 0.0f, azimuth_there = 0.0f;
    for (f32 t = 10.0f * hour; t < 14.0f * hour; t += 30.0f) {
        f32 az = 0.0f, el = 0.0f;
        env.update_sun_position(t, &az, &el);
        if (el > highest) {
            highest = el;
            at = t;
            azimuth_there = az;
        }
    }
    EXPECT_NEAR(highest, 61.5f, 0.1f);
    EXPECT_NEAR(at / 60.0f, 12.0f * 60.0f + 8.0f, 2.0f);   // minutes
    EXPECT_NEAR(compass(azimuth_there), 180.0f, 1.0f);
}

// Near the horizon the reported elevation is lifted by (10 - |e|) x 0.6: morning and evening of
// the same day, and the sunset's -3 degrees.
TEST_F(env_processor_unit_t, near_the_horizon_the_sun_is_reported_higher)
{
    env_processor_t env;
    env.load_params(nullptr, nullptr, vec3(0.0f, 0.0f, -1.0f));
    struct case_t {
        const char* name;
        f32 clock;       // hours
        f32 reported;    // degrees
    };
    // Geometric 6.16 at 05:00 and -7.22 at 21:00.
    const case_t cases[] = {{"morning", 5.0f, 8.46f}, {"evening", 21.0f, -5.55f}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        f32 az = 0.0f, el = 0.0f;
        env.update_sun_position(c.clock * hour, &az, &el);
        EXPECT_NEAR(el, c.reported, 0.05f);
    }

    // The moment of the evening when the sun stands 3 degrees below the horizon, by halving.
    f32 lo = 19.0f * hour, hi = 22.0f * hour;
    for (int i = 0; i < 40; ++i) {
        const f32 mid = 0.5f * (lo + hi);
        f32 az = 0.0f, geometric = 0.0f;
        solar_position(&az, &geometric, env.julian_date + mid / 86400.0, env.latitude, env.longitude);
        (geometric > -3.0f ? lo : hi) = mid;
    }
    f32 az = 0.0f, el = 0.0f;
    env.update_sun_position(lo, &az, &el);
    EXPECT_NEAR(el, 1.2f, 0.01f);
    env.update_lighting(az, el);
    EXPECT_NEAR(env.sun_size, 1.94f, 0.001f);
    EXPECT_GT(env.sun_visibility, 0.0f);
}

// The sun below the horizon is not drawn and leaves no halo.
TEST_F(env_processor_unit_t, below_the_horizon_the_sun_is_hidden)
{
    env_processor_t env;
    env.update_lighting(180.0f, -0.5f);
    EXPECT_EQ(env.sun_visibility, 0.0f);
    EXPECT_EQ(env.halo_intensity, 0.0f);
    EXPECT_EQ(env.sun_size, 1.0f);
    EXPECT_EQ(env.sun_sprite.colour, 0u);
    env.update_lighting(180.0f, 30.0f);
    EXPECT_EQ(env.sun_size, 1.0f);
    EXPECT_NEAR(env.sun_visibility, 1.0f - 0.9f * env.weather, 1e-6f);
}

// Value v of the start hours is v + 5 o'clock; with day_temp (10, 25) and the default rate the
// temperature stays at the low until 07:00, climbs by 10 x 0.0000463 x (1 - 0.8 x 0.1) degrees a
// game second and falls again after 20:00.
TEST_F(env_processor_unit_t, a_start_hour_sets_the_clock_five_hours_on_and_the_temperature_of_that_hour)
{
    env_processor_t env;
    env.load_params(nullptr, def("w { day_temp = (10, 25, 0) }"), vec3(1.0f, 0.0f, 0.0f));
    const f32 rate = 10.0f * 0.000046296296f * 0.92f;
    struct case_t {
        const char* name;
        f32 value;
        f32 clock;          // hours
        f32 temperature;    // degrees Celsius
    };
    const case_t cases[] = {
        {"five_o_clock", 0.0f, 5.0f, 10.0f},
        {"seven_o_clock", 2.0f, 7.0f, 10.0f},
        {"noon", 7.0f, 12.0f, 10.0f + 5.0f * hour * rate},
        {"eight_pm_at_the_high", 15.0f, 20.0f, 25.0f},
        {"nine_pm_falling", 16.0f, 21.0f, 25.0f - hour * rate},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        env.set_time_of_day(c.value);
        EXPECT_EQ(env.time_of_day, c.clock * hour);
        EXPECT_NEAR(env.temperature, c.temperature, 1e-3f);
        EXPECT_EQ(env.update_countdown, 0.0f);
        EXPECT_EQ(env.last_update, env.time_of_day);
    }
    EXPECT_EQ(env_start_hours[0].value, 0);
    EXPECT_STREQ(env_start_hours[7].label, "@@g_en_12@@@@g_en_pm@@");
    EXPECT_EQ(env_start_hours[16].value, 16);
    EXPECT_EQ(env_start_hours[17].label, nullptr);
}

// Above a condition of 0.7 it rains when warm and snows when cold, both near freezing; the fog
// follows the precipitation and the weather's own fog.
TEST_F(env_processor_unit_t, the_weather_turns_into_rain_snow_and_fog_by_the_temperature)
{
    struct case_t {
        const char* name;
        f32 weather, temperature, fog_intensity;
        f32 rain, snow, density;
    };
    const case_t cases[] = {
        {"rain_when_warm", 0.8f, 10.0f, 0.0f, 0.3333f, 0.0f, 0.05f * 0.3333f * 0.0036f},
        {"both_at_freezing", 0.8f, 0.0f, 0.0f, 0.1667f, 0.1667f, 0.1f * 0.1667f * 0.0036f},
        {"snow_when_cold", 1.0f, -5.0f, 0.0f, 0.0f, 1.0f, 0.05f * 0.0036f},
        {"dry_at_0_7", 0.7f, 10.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"thin_fog_is_none", 0.1f, 10.0f, 0.009f, 0.0f, 0.0f, 0.0f},
        {"fog_of_its_own", 0.1f, 10.0f, 0.5f, 0.0f, 0.0f, 0.5f * 0.0036f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        env_processor_t env;
        env.day_low = -20.0f;
        env.day_high = 40.0f;
        env.weather = env.weather_target = env.base_weather = c.weather;
        env.temperature = c.temperature;
        env.fog_intensity = c.fog_intensity;
        env.update_weather(30.0f, 0.0f);
        EXPECT_NEAR(env.rain, c.rain, 1e-4f);
        EXPECT_NEAR(env.snow, c.snow, 1e-4f);
        EXPECT_NEAR(env.state.density, c.density, 1e-7f);
    }
}

// The weather drifts towards its target at its speed and the temperature follows the sun.
TEST_F(env_processor_unit_t, the_weather_heads_for_its_target_and_the_temperature_for_the_sun)
{
    env_processor_t env;
    env.day_low = 5.0f;
    env.day_high = 15.0f;
    env.temperature = 10.0f;
    env.temp_rate = 0.01f;
    env.weather = 0.2f;
    env.weather_target = 0.6f;
    env.weather_speed = 0.001f;
    env.update_weather(25.0f, 100.0f);
    EXPECT_NEAR(env.weather, 0.3f, 1e-6f);
    EXPECT_NEAR(env.temperature, 11.0f, 1e-5f);
    env.update_weather(5.0f, 1000.0f);   // a cold sun for long: down to the low
    EXPECT_EQ(env.temperature, 5.0f);
    // The high cloud layer is opaque from 0.5, the low one shows from above 0.3.
    u8 bytes[4];
    std::memcpy(bytes, &env.sky.clouds_high[0], 4);
    EXPECT_EQ(bytes[3], 255);
    std::memcpy(bytes, &env.sky.clouds_low[0], 4);
    EXPECT_EQ(bytes[3], static_cast<u8>((env.weather - 0.3f) * 1.4285715f * 255.0f));
}

// Wind classes by their upper bounds in mph; a calm has no scent cone, a wind has one whose half
// angle narrows with the speed: 45 / (1 + 0.0144 x units per second).
TEST_F(env_processor_unit_t, the_wind_falls_in_the_class_of_its_bound_and_turns_the_scent_cone)
{
    struct case_t {
        const char* mph;
        u32 wind_class;
    };
    const case_t cases[] = {{"0", 0}, {"1", 0}, {"1.01", 1}, {"8", 1}, {"8.5", 2}, {"19", 2},
                            {"24.9", 3}, {"25", 3}, {"25.1", 4}, {"80", 4}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.mph);
        env_processor_t env;
        env.load_params(nullptr, def(std::string("w { wind_speed = ") + c.mph + " }"), vec3(0.0f, 0.0f, -2.0f));
        EXPECT_EQ(env.wind_class, c.wind_class);
        EXPECT_NEAR(env.wind_speed, v_atof(c.mph) * 22.352f, 1e-3f);
    }

    env_processor_t calm;
    calm.load_params(nullptr, def("w { wind_speed = 0 }"), vec3(0.0f, 0.0f, -1.0f));
    vec3 v(0.0f, 0.0f, -1.0f);
    EXPECT_FALSE(calm.wind_rotate(&v, true));
    EXPECT_EQ(v.z, -1.0f);

    env_processor_t windy;
    windy.load_params(nullptr, def("w { wind_speed = 10 }"), vec3(0.0f, 0.0f, -1.0f));
    const f32 half = 45.0f / (1.0f + 0.0144f * 223.52f);   // 10.667 degrees
    vec3 left(0.0f, 0.0f, -1.0f), right(0.0f, 0.0f, -1.0f);
    ASSERT_TRUE(windy.wind_rotate(&left, true));
    ASSERT_TRUE(windy.wind_rotate(&right, false));
    EXPECT_NEAR(cartes_2_ypr(left).y, half, 1e-3f);
    EXPECT_NEAR(cartes_2_ypr(right).y, -half, 1e-3f);
    // Built once: a later calm keeps the cone.
    windy.wind_speed = 0.0f;
    vec3 again(0.0f, 0.0f, -1.0f);
    EXPECT_TRUE(windy.wind_rotate(&again, true));
}

// Without definitions the defaults hold; the fog is on from the load.
TEST_F(env_processor_unit_t, without_definitions_the_defaults_apply)
{
    env_processor_t env;
    env.load_params(nullptr, nullptr, vec3(3.0f, 0.0f, 4.0f));
    EXPECT_EQ(env.state.enabled, 1);
    EXPECT_EQ(env.state.mode, 2);
    EXPECT_EQ(env.state.start, 100.0f);
    EXPECT_EQ(env.state.end, 5000.0f);
    EXPECT_EQ(env.day_low, 10.0f);
    EXPECT_EQ(env.day_high, 25.0f);
    EXPECT_NEAR(env.wind_speed, 15.0f * 22.352f, 1e-3f);
    EXPECT_EQ(env.weather, 0.1f);
    EXPECT_EQ(env.weather_variability, 0.2f);
    EXPECT_NEAR(env.weather_speed, 2.0f * 0.2f * 0.00009259259f, 1e-10f);
    EXPECT_NEAR(env.temp_rate, 10.0f * 0.000046296296f * 0.92f, 1e-10f);
    EXPECT_GE(env.weather_target, 0.0f);
    EXPECT_LE(env.weather_target, 0.3f + 1e-6f);
    EXPECT_NEAR(env.base_wind_dir.x, 0.6f, 1e-6f);
    EXPECT_NEAR(env.base_wind_dir.z, 0.8f, 1e-6f);
    EXPECT_LE(env.wind_target_yaw, env.base_wind_yaw);
    EXPECT_GE(env.wind_target_yaw, env.base_wind_yaw - 20.0f);
    // Local midnight of July 15, 2003 at GMT+1.
    EXPECT_DOUBLE_EQ(env.julian_date, 2452835.5 - 1.0 / 24.0);
    EXPECT_TRUE(env.sky_loaded);
}

// The sky's sides fall back to index 0; a missing sky is reported and leaves none.
TEST_F(env_processor_unit_t, a_sky_takes_side_0_for_missing_sides_and_a_missing_sky_is_reported)
{
    env_processor_t env;
    ASSERT_TRUE(env.load_sky("default"));
    c_item_t* side = env.sky_materials[env_processor_t::sky_side0];
    ASSERT_NE(side, nullptr);
    for (i32 i = 1; i < 4; ++i) EXPECT_EQ(env.sky_materials[env_processor_t::sky_side0 + i], side);
    EXPECT_EQ(side->refs, 4);   // one reference a side
    EXPECT_EQ(env.sky_materials[env_processor_t::sky_a_side0], nullptr);
    EXPECT_NE(env.sky_materials[env_processor_t::sky_up], nullptr);

    EXPECT_FALSE(env.load_sky("stormy"));
    EXPECT_FALSE(env.sky_loaded);
    EXPECT_EQ(log_count_containing(msg_error, "cannot load /defs/skies.def or find sky 'stormy'"), 1);
    for (c_item_t* m : env.sky_materials) EXPECT_EQ(m, nullptr);
}

// The drum's rings meet 100 above the offset; lifting lowers the lower ring and the border.
TEST_F(env_processor_unit_t, the_sky_rings_stand_on_the_offset_and_the_lift_lowers_them)
{
    env_processor_t env;
    env.build_sky_geometry();   // offset 70
    EXPECT_EQ(env.sky.panels[0][0].y, 170.0f);   // lower ring top: the border
    EXPECT_EQ(env.sky.panels[0][2].y, -50.0f);   // lower ring bottom
    EXPECT_EQ(env.sky.panels[4][0].y, 570.0f);   // upper ring top
    EXPECT_EQ(env.sky.caps[0].y, 570.0f);
    EXPECT_EQ(env.sky.caps[8].y, -50.0f);
    EXPECT_EQ(env.sky.cloud_fan[0].y, 140.0f);
    EXPECT_EQ(env.sky.cloud_fan[9].x, env.sky.cloud_fan[1].x);   // the rim closes
    // Panel 0 reaches from (-256, -256) over (-352, 0) to (-256, 256).
    EXPECT_EQ(env.sky.panels[0][0].x, -352.0f);
    EXPECT_EQ(env.sky.panels[0][1].z, -256.0f);
    EXPECT_EQ(env.sky.panels[0][4].z, 256.0f);
    env.place_sky_rings(0.5f);   // k = 0.5 x 140
    EXPECT_EQ(env.sky.panels[0][0].y, 100.0f);
    EXPECT_EQ(env.sky.panels[0][2].y, -120.0f);
    EXPECT_EQ(env.sky.panels[4][2].y, 100.0f);
}

// The light steps once a game minute between the table's hours: at 12:30 halfway from 12 to 13;
// the weather darkens it, the specular stays dark and the sky colour is ambient plus the sun's
// height times diffuse.
TEST_F(env_processor_unit_t, the_light_blends_the_hours_of_the_sun_table_by_the_minute)
{
    std::string table = "sun_data {\n";
    for (int h = 0; h <= 24; ++h) {
        char row[160];
        std::snprintf(row, sizeof row, "amb%02d = (%d, 20, 0) diff%02d = (%d, 100, 0) spec%02d = (255, 255, 255)\n", h,
                      h * 10, h, h * 10, h);
        table += row;
    }
    write_file("/defs/sun/test.def", table + "}\n");
    env_processor_t env;
    env.load_params(nullptr, def("w { sun = \"test\" weather_cond = 0.5 weather_cond_change_speed = 0 }"),
                    vec3(0.0f, 0.0f, -1.0f));
    env.set_time_of_day(7.5f);   // 12:30
    EXPECT_EQ(env.sun_hour, 12.5f);
    f32 words[31];
    std::memcpy(words, &env.sun_light, sizeof words);
    const f32 w = env.weather;
    EXPECT_NEAR(words[6], 125.0f / 255.0f - 0.15f * w, 1e-5f);    // ambient red
    EXPECT_NEAR(words[7], 20.0f / 255.0f - 0.15f * w, 1e-5f);     // ambient green
    EXPECT_EQ(words[8], 0.0f);                                     // never below 0
    EXPECT_NEAR(words[2], 125.0f / 255.0f - 0.45f * w, 1e-5f);    // diffuse red
    EXPECT_NEAR(words[3], 100.0f / 255.0f - 0.45f * w, 1e-5f);
    for (int i = 10; i < 14; ++i) EXPECT_EQ(words[i], 0.0f) << i;  // specular
    const f32 up = std::fabs(words[15]);
    EXPECT_EQ(env.light_colour[0], static_cast<u8>(std::min(1.0f, words[6] + up * words[2]) * 255.0f));
    EXPECT_EQ(env.light_colour[3], 255);
}

// Any hour a caller hands the clock reads a row of the sun table: a clock before midnight counts
// back from the day before's end, one past the day's end wraps, one that is not a finite number
// sets 05:00 and one beyond the float range reads midnight. Each row's ambient red is ten times
// its hour, so the light tells the row it came from.
struct clock_case_t {
    const char* name;
    f32 hours;      // set_time_of_day's argument: the clock is hours + 5
    f32 sun_hour;   // -1: a row of the table, whichever
};
const clock_case_t clock_cases[] = {
    {"a_morning", 2.0f, 7.0f},
    {"five_hours_before_midnight", -10.0f, 19.0f},
    {"half_an_hour_before_midnight", -5.5f, 23.5f},
    {"past_the_days_end", 20.25f, 1.25f},
    {"not_a_number", NAN, 5.0f},
    {"infinite", INFINITY, 5.0f},
    {"minus_infinite", -INFINITY, 5.0f},
    {"a_clock_beyond_the_float_range", 3.0e38f, 0.0f},
    {"huge", 1.0e30f, -1.0f},
    {"hugely_negative", -1.0e30f, -1.0f},
    {"two_to_the_31", 2147483648.0f, -1.0f},
};

TEST_F(env_processor_unit_t, any_hour_lights_the_scene_from_a_row_of_the_sun_table)
{
    std::string table = "sun_data {\n";
    for (int h = 0; h <= 24; ++h) {
        char row[160];
        std::snprintf(row, sizeof row, "amb%02d = (%d, 20, 0) diff%02d = (%d, 100, 0) spec%02d = (0, 0, 0)\n", h, h * 10,
                      h, h * 10, h);
        table += row;
    }
    write_file("/defs/sun/test.def", table + "}\n");
    env_processor_t env;
    env.load_params(nullptr, def("w { sun = \"test\" weather_cond = 0 weather_cond_change_speed = 0 }"),
                    vec3(0.0f, 0.0f, -1.0f));
    for (const clock_case_t& c : clock_cases) {
        SCOPED_TRACE(c.name);
        env.set_time_of_day(c.hours);
        f32 words[31];
        std::memcpy(words, &env.sun_light, sizeof words);
        ASSERT_GE(env.sun_hour, 0.0f);
        ASSERT_LT(env.sun_hour, 24.0f);
        if (c.sun_hour >= 0.0f) { EXPECT_EQ(env.sun_hour, c.sun_hour); }
        // Ambient red: the row's 10 x hour blended towards the next hour's row (row 0 after 23)
        // by the minutes.
        const f32 row = std::floor(env.sun_hour), frac = env.sun_hour - row;
        const f32 next = row == 23.0f ? 0.0f : row + 1.0f;
        EXPECT_NEAR(words[6], (row * 10.0f * (1.0f - frac) + next * 10.0f * frac) / 255.0f, 1e-4f);
        EXPECT_NEAR(words[7], 20.0f / 255.0f, 1e-5f);
    }
}

// The row and the minute of any clock value, seconds since midnight.
struct table_hour_case_t {
    const char* name;
    f32 seconds;
    i32 hour, minutes;
};
const table_hour_case_t table_hour_cases[] = {
    {"midnight", 0.0f, 0, 0},
    {"noon_and_a_half", 45000.0f, 12, 30},
    {"the_last_minute", 86399.0f, 23, 59},
    {"a_day_on", 86400.0f + 3600.0f, 1, 0},
    {"a_second_before_midnight", -1.0f, 23, 59},
    {"five_hours_before", -5.0f * 3600.0f, 19, 0},
    {"a_day_and_an_hour_before", -25.0f * 3600.0f, 23, 0},
    {"not_a_number", NAN, 0, 0},
    {"infinite", INFINITY, 0, 0},
    {"minus_infinite", -INFINITY, 0, 0},
};

TEST(env_sun_table_hour_t, any_clock_gives_a_row_and_a_minute_in_range)
{
    for (const table_hour_case_t& c : table_hour_cases) {
        i32 hour = -99, minutes = -99;
        sun_table_hour(c.seconds, &hour, &minutes);
        EXPECT_EQ(hour, c.hour) << c.name;
        EXPECT_EQ(minutes, c.minutes) << c.name;
    }
    for (const f32 wild : {1.0e30f, -1.0e30f, 2147483648.0f * 3600.0f, -3.0e38f, 3.4e38f}) {
        i32 hour = -99, minutes = -99;
        sun_table_hour(wild, &hour, &minutes);
        EXPECT_TRUE(hour >= 0 && hour <= 23) << wild;
        EXPECT_TRUE(minutes >= 0 && minutes <= 59) << wild;
    }
}

// An environment whose parameters were never loaded (an area without weather) lights its scene
// with a still grey light from high in the south-east at any hour, not with the empty table's
// black; the objects it tints stay white. Its first load hands the light to the sun table.
TEST_F(env_processor_unit_t, without_parameters_the_scene_has_a_still_light_until_the_first_load)
{
    env_processor_t env;
    for (f32 hour : {-5.0f, 7.0f}) {   // midnight, noon
        SCOPED_TRACE(hour);
        env.set_time_of_day(hour);
        f32 words[31];
        std::memcpy(words, &env.sun_light, sizeof words);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(words[6 + i], 0.5f) << i;   // ambient
            EXPECT_EQ(words[2 + i], 0.6f) << i;   // diffuse
            EXPECT_EQ(words[10 + i], 0.0f) << i;  // specular
        }
        const vec3 towards(words[14], words[15], words[16]);
        EXPECT_NEAR(towards.length_sq(), 1.0f, 1e-5f);
        EXPECT_GT(towards.y, 0.8f);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(env.light_colour[i], 255) << i;
    }
    write_file("/defs/sun/dark.def", "sun_data { }\n");   // every hour black
    env.load_params(nullptr, def("w { sun = \"dark\" }"), vec3(0.0f, 0.0f, -1.0f));
    env.set_time_of_day(7.0f);
    f32 words[31];
    std::memcpy(words, &env.sun_light, sizeof words);
    EXPECT_EQ(words[6], 0.0f);
    EXPECT_EQ(words[2], 0.0f);
}

// ---- In a running world -------------------------------------------------------------------------

struct batch_t {
    u32 mode;
    i32 vertices;
    c_item_t* material;
    u32 first_colour;
    f32 first_y;
};
std::vector<batch_t> batches;

// The sky's batches as the world's queues hold them after a draw, in drawing order ("skybox",
// then "skybox.2nd_pass"), read through their packets as the renderer reads them; the queues are
// emptied.
std::vector<batch_t> queued_sky_batches()
{
    std::vector<batch_t> out;
    const queue_table_t* table = gfx_table_find("default");
    for (const char* name : {"skybox", "skybox.2nd_pass"}) {
        r_queue_t* q = gfx_queue_find(table, name);
        if (!q) continue;
        for (const r_proto_t* p = q->head; p; p = p->next) {
            const r_packet_t* v = p->vpackets[0];
            const gfx_packet_slot_t* slots = v ? v->desc->slots : nullptr;
            const auto* positions = slots ? static_cast<const f32*>(slots[0].data(v)) : nullptr;
            const auto* colours = slots && slots[3].data ? static_cast<const u32*>(slots[3].data(v)) : nullptr;
            out.push_back({p->sort_key, v ? static_cast<i32>(v->count()) : p->vertices, p->material,
                           colours ? colours[0] : 0u, positions ? positions[1] : 0.0f});
        }
        gfx_queue_flush(q);
    }
    return out;
}

const char* const env_script = "entity \"env.processor\" {\n"
                               "  entity \"env.rain\" { name \"first_rain\" }\n"
                               "  entity \"env.rain\" { name \"second_rain\" }\n"
                               "  entity \"env.snow\" { }\n"
                               "}\n";

class env_processor_world_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        write_file("/scripts/env.esc", env_script);
        write_file("/defs/skies.def", "default { up = \"/m/up.mat\" down = \"/m/down.mat\" a_up = \"/m/a.mat\"\n"
                                      "  side00 = \"/m/side.mat\" a_side00 = \"/m/a.mat\"\n"
                                      "  clouds_low = \"/m/low.mat\" clouds_high = \"/m/high.mat\" }\n");
        w = running();
        ASSERT_NE(w, nullptr);
        item = spawn_initialised("/scripts/env.esc");
        ASSERT_NE(item, nullptr);
        env = dynamic_cast<env_processor_t*>(static_cast<entity_base_t*>(item->data));
        ASSERT_NE(env, nullptr);
        batches.clear();
    }

    // A weather of a 10 mph wind.
    const def_obj_t* def_weather()
    {
        EXPECT_TRUE(weather.read_from("w { wind_speed = 10 }", -1, "weather.def"));
        return weather.get(0);
    }

    game_world_proc* w = nullptr;
    c_item_t* item = nullptr;
    env_processor_t* env = nullptr;
    def_pool_t weather;
};

TEST_F(env_processor_world_t, init_registers_lends_the_fog_and_light_and_binds_the_last_child_of_a_class)
{
    EXPECT_EQ(w->bridge->get(slot_environment), item);
    EXPECT_EQ(w->fog, reinterpret_cast<const u8*>(&env->state));
    EXPECT_EQ(w->sun_light, &env->sun_light);
    EXPECT_EQ(env->state.enabled, 0);   // no fog before the load
    // Clip distances outside a hunt: factor 1.
    EXPECT_EQ(w->bridge->near_clip, 17.0f);
    EXPECT_EQ(w->bridge->far_clip, 10000.0f);
    EXPECT_EQ(w->bridge->fov, 65.0f);

    ASSERT_NE(env->rain_item, nullptr);
    const auto* rain = static_cast<entity_base_t*>(env->rain_item->data);
    EXPECT_STREQ(rain->name, "second_rain");
    // The first rain's binding was given back: it keeps only what the world holds.
    const entity_base_t* first = env->first_child;
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name, "first_rain");
    EXPECT_EQ(first->item->refs + 1, env->rain_item->refs);
    EXPECT_NE(env->snow_item, nullptr);
    EXPECT_EQ(env->ambient_item, nullptr);

    // A second environment is refused and reported; the first stays, and the world keeps the
    // first one's fog and light while the second lives and after it is gone.
    c_item_t* second = spawn_initialised("/scripts/env.esc");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(w->bridge->get(slot_environment), item);
    EXPECT_EQ(log_count_containing(msg_error, "[game_bridge_t] environment already registered"), 1);
    EXPECT_EQ(w->sun_light, &env->sun_light);
    EXPECT_EQ(w->fog, reinterpret_cast<const u8*>(&env->state));
    EXPECT_TRUE(w->destroy_eblock(second));
    EXPECT_EQ(w->sun_light, &env->sun_light);
    EXPECT_EQ(w->fog, reinterpret_cast<const u8*>(&env->state));
}

// In an interactive hunt the clip range follows the view-distance setting.
TEST_F(env_processor_world_t, a_hunt_takes_the_far_clip_from_the_view_distance)
{
    w->bridge->mode = bridge_mode_hunt;
    struct case_t {
        const char* zclip;
        f32 far_clip;
    };
    const case_t cases[] = {{"0.5", 6000.0f + 4000.0f * 1.25f}, {"0", 6000.0f + 4000.0f * 0.5f},
                            {"-3", 6000.0f + 4000.0f * 0.5f}, {"1", 6000.0f + 4000.0f * 2.0f}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.zclip);
        ASSERT_TRUE(cvar_t::set(tw_cvar_get("g_zclip"), c.zclip));
        env->apply_clip_distances();
        EXPECT_EQ(w->bridge->far_clip, c.far_clip);
    }
}

// A stopped clock still lets the wind wander and the updates run.
TEST_F(env_processor_world_t, a_frozen_frame_still_moves_the_wind_and_the_countdown)
{
    env->load_params(nullptr, nullptr, vec3(0.0f, 0.0f, -1.0f));
    env->set_time_of_day(3.0f);
    env->time_frozen = true;
    env->wind_target_yaw = env->wind_yaw + 100.0f;
    const f32 clock = env->time_of_day, yaw = env->wind_yaw;
    run_frames(1);
    EXPECT_EQ(env->time_of_day, clock);
    EXPECT_NEAR(env->wind_yaw, yaw + env_wind_classes[env->wind_class].wander / 60.0f, 1e-4f);
    EXPECT_NEAR(env->update_countdown, 1.0f / 60.0f, 1e-6f);
    run_frames(12);   // 0.2 s is reached at the 12th or 13th frame: an update runs and starts over
    EXPECT_LT(env->update_countdown, 0.05f);
    EXPECT_EQ(env->time_of_day, clock);

    env->time_frozen = false;
    run_frames(6);
    EXPECT_NEAR(env->time_of_day, clock + 1.0f, 1e-2f);   // 10 game seconds a real second
}

// A written sun table is lit with at the next frame.
TEST_F(env_processor_world_t, a_written_sun_table_relights_the_next_frame)
{
    env->load_params(nullptr, nullptr, vec3(0.0f, 0.0f, -1.0f));
    env->set_time_of_day(7.0f);
    w->reflection_dirty = false;
    env->sun_table_written();
    run_frames(1);
    EXPECT_EQ(env->update_countdown, 0.0f);
    EXPECT_TRUE(w->reflection_dirty);
}

// The console sets the clock by the hour it shows; an hour outside the day is refused.
TEST_F(env_processor_world_t, g_set_time_sets_the_clock_to_the_hour_given)
{
    env->load_params(nullptr, nullptr, vec3(0.0f, 0.0f, -1.0f));
    env->time_frozen = true;
    exec("g_set_time 12");
    run_frames(1);
    EXPECT_EQ(env->time_of_day, 12.0f * hour);
    exec("g_set_time 25");
    run_frames(1);
    EXPECT_EQ(env->time_of_day, 12.0f * hour);
    EXPECT_EQ(log_count(msg_message, "g_set_time: 25 is not an hour of the day"), 1);
}

// The drum, the sprites and the overlay in their order and flag words; the cloud layers by the
// weather, with their scroll written for the clouds' shader.
TEST_F(env_processor_world_t, the_sky_is_queued_by_flag_word_and_the_clouds_by_the_weather)
{
    env->load_params(nullptr, def_weather(), vec3(1.0f, 0.0f, 0.0f));
    env->set_time_of_day(7.0f);
    struct case_t {
        const char* name;
        f32 weather;
        std::vector<f32> cloud_heights;   // fans queued, in order: high (offset + 170), low (+ 70)
        u8 high_alpha;
    };
    const case_t cases[] = {{"clear", 0.1f, {}, 0},
                            {"high_layer", 0.3f, {240.0f}, 127},
                            {"both_layers", 0.6f, {240.0f, 140.0f}, 255}};
    const i32 layers[] = {env_processor_t::sky_clouds_high, env_processor_t::sky_clouds_low};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        env->weather = env->weather_target = env->base_weather = c.weather;
        env->update_weather(30.0f, 0.0f);
        placement_t camera{};
        env->draw_sky(&camera);
        batches = queued_sky_batches();
        // 4 lower + 4 upper panels and two caps; halo and sun; 4 + 4 overlay panels and the cap.
        ASSERT_EQ(batches.size(), 10u + 2u + 9u + c.cloud_heights.size());
        for (size_t i = 0; i < 10; ++i) EXPECT_EQ(batches[i].mode, 0x189u) << i;
        EXPECT_EQ(batches[10].mode, 0x89u);
        EXPECT_EQ(batches[10].material, env->halo_material);
        EXPECT_EQ(batches[11].mode, 0x89u);
        EXPECT_EQ(batches[11].material, env->sun_material);
        for (size_t i = 12; i < 21; ++i) EXPECT_EQ(batches[i].mode, 0x189u) << i;
        for (size_t i = 0; i < c.cloud_heights.size(); ++i) {
            const batch_t& b = batches[21 + i];
            EXPECT_EQ(b.mode, 0xdu);
            EXPECT_EQ(b.vertices, 10);
            EXPECT_EQ(b.first_y, c.cloud_heights[i]);
            EXPECT_EQ(b.material, env->sky_materials[layers[i]]);
            if (i == 0) {
                EXPECT_EQ(b.first_colour >> 24, c.high_alpha);   // the centre's alpha byte
            }
        }
        // Every side panel of a sky with only side 0 is drawn with it.
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(batches[i].material, env->sky_materials[env_processor_t::sky_side0]);
    }
    // The clouds drift along the wind: -2.34375e-05 x time x direction x speed.
    const f32 now = w->timer.get_time();
    f32 offsets[4] = {1, 1, 1, 1};
    env->cloud_offsets(offsets);
    EXPECT_NEAR(offsets[0], now * env->wind_speed * -2.34375e-05f, 1e-5f);
    EXPECT_EQ(offsets[1], 0.0f);
    EXPECT_EQ(offsets[2], 0.0f);
    EXPECT_EQ(offsets[3], 0.0f);
    EXPECT_EQ(sky_drawer_of(item), static_cast<sky_drawer_t*>(env));
}

// A back end without packets to give: the environment reports once that it has no sky, keeps
// no prototype and queues nothing, and the level goes on.
r_packet_t* no_packet(const r_packet_desc_t*, void*)
{
    return nullptr;
}

TEST_F(env_processor_world_t, a_sky_without_packets_is_reported_and_queues_nothing)
{
    const i32 live = gfx_live_protos();
    table.gfx_alloc_packet = &no_packet;
    write_file("/scripts/bare_env.esc", "entity \"env.processor\" { }\n");
    c_item_t* bare = spawn_initialised("/scripts/bare_env.esc");
    ASSERT_NE(bare, nullptr);
    auto* without = dynamic_cast<env_processor_t*>(static_cast<entity_base_t*>(bare->data));
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(log_count_containing(msg_error, "cannot set up the sky's prototypes"), 1);
    for (const env_sky_batch_t& b : without->sky_batches) {
        EXPECT_EQ(b.proto, nullptr);
        EXPECT_EQ(b.vertices, nullptr);
        EXPECT_EQ(b.indices, nullptr);
    }
    EXPECT_EQ(gfx_live_protos(), live) << "the prototypes made before the refusal went back";
    ASSERT_TRUE(without->load_sky("default"));
    placement_t camera{};
    without->draw_sky(&camera);
    EXPECT_TRUE(queued_sky_batches().empty());
}

// A level seen under its sky: once warm, frames that draw the drum, the sun, its halo and both
// cloud layers take nothing from the host's allocator.
TEST_F(env_processor_world_t, frames_under_the_sky_allocate_nothing_after_warm_up)
{
    for (const char* m : {"/m/up.mat", "/m/down.mat", "/m/a.mat", "/m/side.mat", "/m/low.mat", "/m/high.mat"})
        write_file(m, "material { shader = \"unlit\" }\n");
    env->load_params(nullptr, def_weather(), vec3(1.0f, 0.0f, 0.0f));
    env->set_time_of_day(12.0f);
    env->weather = env->weather_target = env->base_weather = 0.6f;
    ASSERT_TRUE(env->sky_loaded);
    host->ci_inc_refs(item);
    w->bridge->camera_override = item;   // the environment stands in for the viewer
    run_frames(3);
    host_gfx_clear_meshes();
    const i64 before = host_memory_allocations();
    run_frames(10);
    std::printf("sky frames: %lld host allocations in 10 frames\n",
                static_cast<long long>(host_memory_allocations() - before));
    i32 caps = 0, clouds = 0;
    for (i32 i = 0; i < host_gfx_mesh_count(); ++i) {
        const host_gfx_mesh_t* m = host_gfx_mesh(i);
        if (m->positions.size() == 8 * 3 && m->positions[1] == 570.0f) ++caps;
        if (m->positions.size() == 10 * 3) ++clouds;
    }
    EXPECT_EQ(caps, 2 * 10) << "the top cap and its overlay each frame";
    EXPECT_EQ(clouds, 2 * 10) << "both cloud layers each frame";
    EXPECT_TRUE(frames_allocate_nothing(10));
}

}  // namespace

// ---- On the shipped data ------------------------------------------------------------------------

class env_processor_shipped_t : public game_client_test_t {};

// "map demo_hunt" on the build's data folder: the game-support script's environment takes the
// valley's clear July weather from the level controller; the frame then draws the sky drum
// around the camera, and the shader library holds the fog record and the sun light it was given;
// once warm, the valley's frames allocate nothing.
TEST_F(env_processor_shipped_t, the_demo_valley_is_drawn_under_its_sky_fog_and_sun)
{
    ASSERT_GE(tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0), 0);
    boot();
    run_frames(2);
    host_messages_reset();
    exec("map demo_hunt");
    run_frames(1);
    game_world_proc* w = world();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->bridge, nullptr);
    c_item_t* item = w->bridge->get(slot_environment);
    ASSERT_NE(item, nullptr);
    auto* env = dynamic_cast<env_processor_t*>(static_cast<entity_base_t*>(item->data));
    ASSERT_NE(env, nullptr);
    EXPECT_TRUE(env->sky_loaded);
    EXPECT_NEAR(env->time_of_day, 9.0f * hour, 60.0f);   // "default_time" 4: 09:00
    EXPECT_EQ(env->wind_class, 1u);                        // 6 mph
    host_gfx_clear_meshes();
    run_frames(3);

    // The drum's top cap: the octagon 500 above the offset, around the camera.
    bool cap = false;
    for (i32 i = 0; i < host_gfx_mesh_count(); ++i) {
        const host_gfx_mesh_t* m = host_gfx_mesh(i);
        if (m->positions.size() == 8 * 3 && m->positions[0] == -352.0f && m->positions[1] == 570.0f) cap = true;
    }
    EXPECT_TRUE(cap);
    const u32* fog = shd_fog_state();
    f32 start = 0.0f, end = 0.0f;
    std::memcpy(&start, &fog[2], 4);
    std::memcpy(&end, &fog[3], 4);
    EXPECT_EQ(fog[0] & 0xff, 1u);
    EXPECT_EQ(fog[1], 2u);
    EXPECT_EQ(start, 200.0f);
    EXPECT_EQ(end, 6000.0f);
    const u32* light = shd_light(0);
    ASSERT_NE(light, nullptr);
    f32 up = 0.0f;
    std::memcpy(&up, &light[15], 4);
    EXPECT_GT(up, 0.3f);   // a morning sun, above the horizon
    f32 diffuse_red = 0.0f;
    std::memcpy(&diffuse_red, &light[2], 4);
    EXPECT_GT(diffuse_red, 0.2f);   // lit by the clear day's table
    vec3 sun;
    env->get_sun_vector(&sun);
    EXPECT_EQ(up, sun.y);
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
    // Once the valley is warm (its chunks seen, its sounds started), its frames under the sky
    // take nothing from the host's allocator.
    run_frames(60);
    EXPECT_TRUE(frames_allocate_nothing(10));
}
