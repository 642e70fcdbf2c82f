// libFuzzer target of "/defs/equipment.def" in play: the bytes take the place of the shipped
// equipment, from which the hunter's profile takes the mission's gear (take_file_gear: the
// weapons and items it preselects, the rifle with the scope it mounts) and a level is loaded as a
// hunt starts (fuzz/fuzz_level.h), where the hunter takes his first weapon in hand, mounts its
// scope from the file (weapon_base_t::set_up_sights) and the HUD shows the weapon with its
// scope's short name (ghudhdl_t::set_weapon). The shipped file is the seed.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_level.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz_level_input("/defs/equipment.def", data, size, {"cannot find scope"});
}
