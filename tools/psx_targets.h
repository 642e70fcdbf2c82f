// The range targets' models the model builder writes into the data folder ("/models/targets/"),
// in world units, each looking along -z (the side a shot comes from on a board, the way it runs
// on an animal): the test range's board and the archery target, whose parts are named by the
// points a hit on them scores ("10", "8", ...; the backing and the legs score nothing), the
// squirrel and the eagle of the path targets with their run or flight (root motion along -z) and
// their death, the eagle flak's clay piece with its "flash" bone, and the deer drive's buck, with
// exactly the two antler bones "l_antler" and "r_antler" on its head, and doe, with their run and
// their death. docs/formats/target_models.md lists the parts, bones and animations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct psx_targets_file_t {
    std::string name;               // below the targets folder, for example "board.psx"
    std::vector<uint8_t> bytes;
};

// Every file of the set: board.psx, archery.psx, squirrel.psx, squirrel_run.psa, squirrel_die.psa,
// eagle.psx, eagle_fly.psa, eagle_die.psa, clay.psx, buck.psx, doe.psx, deer_run.psa, deer_die.psa.
std::vector<psx_targets_file_t> psx_targets_files();
