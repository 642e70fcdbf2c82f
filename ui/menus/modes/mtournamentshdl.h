// Handler of the tournaments menu; registered as "ui.handler.menu.tournaments". Its score
// services are static and need no screen: each tournament "/tournaments/<name>.def" keeps the
// player's best result in a score file beside it with ".pts" in place of ".def"
// (docs/formats/tournament_score.md).
#pragma once

#include "ui/toolkit/toolkit.h"

class def_obj_t;

constexpr u32 tournament_path_min = 5;      // characters of a tournament path that may have a score
constexpr u32 tournament_path_max = 63;
constexpr u32 tournament_line_size = 4096;  // a line of the score file, terminator included

class mtournamentshdl_t : public basehdl_t {
public:
    mtournamentshdl_t();

    // Writes the tournament's score file with score and the first three trophies of the pool
    // (may be null) when score beats the stored one. Tournaments live in "/tournaments" as
    // ".def" files; another path is refused (reported). True when the file was written.
    static bool save_score(const char* tournament_path, i32 score, const def_obj_t* trophies);
    // The stored score of the tournament, 0 when there is none or it is not this tournament's.
    static i32 get_score(const char* tournament_path);
};
