// libFuzzer target of "/defs/player.def": the bytes take the place of the shipped player
// definitions, which the hunter reads as a hunt starts him (fuzz/fuzz_level.h; hunter_t's first
// initialisation: the footstep and touch sounds by matter, the wobble, the effects' sounds, the
// hunters' voices, body model and camouflages, the carcass) and keeps for his life. The shipped
// file is the seed.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_level.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz_level_input("/defs/player.def", data, size, {"avatar /scripts/profiles/player.esc cannot be spawned"});
}
