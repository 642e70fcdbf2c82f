// libFuzzer target of a sun table, "/defs/sun/default.def": the bytes take the place of the
// shipped file, which the environment reads for the demo valley's clear weather
// (sun_color_table_t::load: the hourly ambient, diffuse and specular colours of "sun_data"),
// then lights the scene from it at every start hour. The shipped table is the seed.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_weather.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz_weather_input("/defs/sun/default.def", data, size, "failed to read sun data");
}
