// libFuzzer target of "/defs/skies.def": the bytes take the place of the shipped file, and the
// environment loads the demo valley's clear weather, whose sky "default" it looks up there
// (env_processor_t::load_sky: a missing sky is named, its materials precached from any path the
// keys give), then lights the scene at every start hour. The shipped file is the seed.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_weather.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz_weather_input("/defs/skies.def", data, size, "cannot load /defs/skies.def");
}
