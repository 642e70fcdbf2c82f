// Antler part models built with the model builder and the "antler_parts" definitions of
// "/defs/game.def" that name them, for the tests of the antler server, the deer and the
// population. Every bone of a part model hangs from its root "base" at the origin, unturned, so a
// bone's matrix at rest is a plain translation and the lengths below are exact:
//   beam_long   trunk0 (0,0,0) trunk1 (0,10,0) trunk2 (0,20,0): 20 units; pr0 (0,4,0) pr1 (0,8,0);
//               nr0 (0,12,0) nr1 (0,15,0) nr2 (0,18,0); ab0 (2,6,0) ab1 (2,16,0); inner (-3,2,0)
//   beam_short  trunk0 (0,0,0) trunk1 (0,12,0): 12 units; pr0 (0,6,0); ab0 (1,3,0); no nr, no inner
//   beam_bare   trunk0 (0,0,0) trunk1 (0,0,-9): 9 units; no anchors at all
//   tine_a      trunk0 (0,0,0) trunk1 (0,0,-5): 5 units; ab0 (0,0,-2)
//   tine_b      trunk0 (0,0,0) trunk1 (0,0,-7): 7 units; no anchors
//   abnormal_a  trunk0 (0,0,0) trunk1 (3,0,0): 3 units
//   abnormal_b  trunk0 (0,0,0) trunk1 (0,0,4): 4 units
//   simple_a    one box, no trunk bones
#pragma once

#include <string>
#include <vector>

#include "testkit/testdeer.h"

constexpr const char* antler_parts_dir = "/models/antlers/test/";

// The model path of a part of the set above ("beam_long" -> "/models/antlers/test/beam_long.psx").
std::string antler_part_path(const char* part);
// Every part model of the set, as files to write into a data folder.
std::vector<testkit_file_t> antler_part_files();

// What one "antler_parts" object lists. An empty score_type leaves the key out.
struct antler_parts_set_t {
    std::string score_type = "measured";
    std::vector<std::string> beams;            // part names of the set, in definition order
    std::vector<std::string> simple_beams;
    std::vector<std::string> normal_tynes;
    std::vector<std::string> abnormal_tynes;
    std::vector<std::string> score_ranges;     // "score_range" of each simple beam; "" leaves it out
    std::vector<std::string> left_materials;   // material paths of "materials.left"
    std::vector<std::string> right_materials;  // of "materials.right"
};

// A measured species: beams beam_long and beam_short, normal tines tine_a, tine_b, tine_b,
// abnormal tines abnormal_a, abnormal_b, abnormal_b, three materials on each side. A choice among
// n takes index trunc(r x (n - 1)), so the last of a list is never taken: the lists of three
// make both named parts reachable.
antler_parts_set_t antler_measured_set();
// A simple species: simple beam simple_a with "score_range" "10:160", one material each side.
antler_parts_set_t antler_simple_set();

// The text of an "antler_parts { ... }" object, to put inside a gender object of "species".
std::string antler_parts_object(const antler_parts_set_t& kit);

struct antler_species_t {
    std::string species;
    std::string gender;
    antler_parts_set_t parts;
};
// A whole "/defs/game.def" text: "species { <species> { <gender> { antler_parts { ... } } } }",
// the genders of one species gathered in its object, in the order given.
std::string antler_game_def(const std::vector<antler_species_t>& entries);
