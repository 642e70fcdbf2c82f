// The deer's antler parts the model builder writes into the data folder
// ("/models/animals/deer/antlers/"): static models the antler server assembles an antler from.
// Every part grows from its origin along +y, forward is -z, units are world units (2 cm). The bones
// the server reads: "trunk0", "trunk1", ... along the part from base to tip (what is measured),
// "pr<n>" primary and "nr<n>" optional tine anchors and "inner" on a beam, "ab<n>" anchors of
// abnormal tines on a beam or a normal tine. docs/formats/antler_models.md lists them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct psx_antlers_file_t {
    std::string path;             // below the antlers folder, for example "beam_eight.psx"
    std::vector<uint8_t> bytes;
};

// Where the antler parts lie in the data folder, and the material every part carries until the
// antler's own material takes its place.
constexpr const char* psx_antlers_folder = "/models/animals/deer/antlers";
constexpr const char* psx_antlers_material = "/materials/animals/antler_pale.mat";

// Two main beams (beam_eight.psx: a brow tine, three optional tines, two abnormal anchors;
// beam_six.psx: a brow tine, two optional tines, one abnormal anchor), two normal tines
// (tine_long.psx, tine_short.psx, each with one abnormal anchor) and two abnormal tines
// (kicker.psx, drop_tine.psx).
std::vector<psx_antlers_file_t> psx_antlers_files();
