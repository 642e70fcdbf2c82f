// "/defs/ai.def" of the animal tests: the eight behaviour processors of each species named, with
// edges of all three forms (two names; repeat bounds and weights; an alertness factor band),
// addon lists and addon rates. A species may leave out "run_away", as a shy animal without a
// flight of its own does: it then runs away with its "attack" processor.
#pragma once

#include <string>
#include <vector>

struct testkit_ai_species_t {
    std::string name;            // species name of "/defs/game.def"
    bool run_away = true;        // the species has its own "run_away" processor
};

// The text of one processor object of the writer, by its kind name ("rest" ... "injury").
std::string testkit_ai_processor(const std::string& kind);
// The whole "/defs/ai.def" text for the species.
std::string testkit_ai_def(const std::vector<testkit_ai_species_t>& species);
