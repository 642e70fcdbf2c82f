// The species "testdeer" of the animal tests, with everything it names: "/defs/game.def" (the
// species with its genders "male" (1), "female" (2) and "young" (3) and every key an animal reads
// at load, the brain's keys among them), "/defs/ai.def" (its behaviour processors),
// "/defs/bits_server.def" (the holes and the blood, no-gore and spoor trails), the
// model under "/models/animals/testdeer/" (the deer's skeleton and behaviours on a body of boxes),
// the three particle files and the silent sounds.
#pragma once

#include <string>
#include <vector>

struct testkit_file_t {
    std::string path;    // virtual path, for example "/defs/game.def"
    std::string bytes;
};

constexpr const char* testdeer_model = "/models/animals/testdeer/testdeer.pba";
constexpr const char* testdeer_trail = "testdeer_spoor";

// The text of "/defs/game.def" with the species; tests change single keys in it by replacing
// their text.
std::string testdeer_game_def();
// Every file of the species, game_def standing for "/defs/game.def".
std::vector<testkit_file_t> testdeer_files(const std::string& game_def = testdeer_game_def());
