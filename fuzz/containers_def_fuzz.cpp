// libFuzzer target of "/defs/containers.def": the bytes take the place of the shipped container
// kinds, from which a level places the mission's hunting tower as a hunt starts
// (fuzz/fuzz_level.h; level_ctrl_t::load_containers: the kind's script cloned, the container
// built from the kind by edit_container_t::set_container, as the editor builds its containers).
// The shipped file is the seed.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_level.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz_level_input("/defs/containers.def", data, size,
                            {"cannot load /defs/containers.def", "unknown container type"});
}
