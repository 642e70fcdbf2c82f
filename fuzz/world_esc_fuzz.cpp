// libFuzzer target of a map's level script: the bytes are "/maps/fuzz/world.esc", which a new
// game world spawns as a level spawns its map script (every entity of the script created with
// its exposed values and initialised, the script registered as the level's map script), runs for
// a frame and ends, with every entity class of the game registered and the built data folder
// mounted at "/", so that the script's paths (a map folder, model definitions, sounds) reach
// the game's own files. Whatever the script holds, the world ends with nothing of it left
// behind (no process, no entity, no lock on the module), and a script that cannot be spawned
// is named. The seeds include every shipped map's script, which the seed check copies from the
// data folder.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_world_write("/maps/fuzz/world.esc", data, size);
    fuzz_forget_messages();
    if (fuzz_world_run("/maps/fuzz", "/maps/fuzz/world.esc", 1)) fuzz_accept();
    fuzz_forget_messages();
    return 0;
}
