// The impact bits' models the model builder writes into the data folder: the muzzle flash with
// its flicker, a rifle's spent case and an arrow that sticks where it hits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct psx_bits_file_t {
    std::string path;             // below the bits folder, for example "case.psx"
    std::vector<uint8_t> bytes;
};

// Every file of the set: flash.psx (bone "root"; parts "core" and "spikes", a star round the
// muzzle along -z) with flash.psa (the root's flicker along z over a tenth of a second),
// case.psx (part "case", a brass tube along z) and arrow.psx (parts "shaft" and "fletch",
// the tip at the origin and the shaft running back along +z, as a stuck arrow is laid along
// its last movement).
std::vector<psx_bits_file_t> psx_bits_files();
