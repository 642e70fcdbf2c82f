// Shared by the fuzz targets of the weather's files: the environment given the demo valley's
// clear weather of the shipped "/defs/game.def", as a level gives it (its sky, its sun table, its
// ambients), and its clock set to each start hour the menus offer, which lights the scene from
// the sun table and colours the sky's fans.
#pragma once

#include "environment/weather/env_processor.h"
#include "fuzz/fuzz_world.h"
#include "module/base/cache_item.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

constexpr u32 fuzz_def_flags = 0xa00;   // mapping flags of a definition file

inline void fuzz_weather_run()
{
    res_lock_t games("/defs/game.def", fuzz_def_flags);
    const auto* pool = games.get<def_pool_t>();
    const def_obj_t* area = pool ? pool->find("map_areas.demo_hunt") : nullptr;
    const def_obj_t* weather = area ? area->find("weather.clear") : nullptr;
    if (!weather) __builtin_trap();   // the shipped weather the seeds are for
    env_processor_t env;
    env.load_params(area, weather, vec3(0.0f, 0.0f, -1.0f));
    for (i32 hour = -1; hour <= 16; ++hour) env.set_time_of_day(static_cast<f32>(hour));
}

// One run of a weather target: the input written over the shipped file at path, the weather
// loaded and lit; the reader took the input when no message holds the refusal's text.
inline int fuzz_weather_input(const char* path, const uint8_t* data, size_t size, const char* refusal)
{
    fuzz_world_write(path, data, size);
    fuzz_forget_messages();
    fuzz_weather_run();
    if (!fuzz_said(refusal)) fuzz_accept();
    fuzz_forget_messages();
    return 0;
}
