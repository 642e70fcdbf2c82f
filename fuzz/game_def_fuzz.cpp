// libFuzzer target of "/defs/game.def": the bytes take the place of the shipped game definitions,
// from which a level is loaded as a hunt starts (fuzz/fuzz_level.h): the mission's area and its
// weather, the avatar's script, the animals' species and genders (animal_t::load_definition,
// the trophy record's species names), the goals' species, the ambient animals' kinds and the
// area's settings for them (ambient_animals_server_t). The shipped file is the seed.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_level.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz_level_input("/defs/game.def", data, size, {"cannot load /defs/game.def"});
}
