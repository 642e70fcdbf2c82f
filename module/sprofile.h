// The mini games' high-score tables, shared by every hunter: up to five records per mini game,
// best first in the game's own order, kept as one enciphered definition file "/saves/scores.def"
// (docs/formats/profile.md).
#pragma once

#include "module/save_file.h"
#include "tolv/def_pool.h"
#include "tolv/types.h"

constexpr const char* score_file_name = "scores.def";   // in "/saves", beside the hunter profiles
constexpr i32 score_table_size = 5;       // records kept per mini game
constexpr u32 score_record_max = 1024;    // bytes of the largest record a game may keep

// Orders two records as qsort does; each record starts 8-byte aligned and is followed by one
// mark byte, 1 on the record being added and 0 on the stored ones, which a comparison may use to
// break ties.
using score_compare_fn = int (*)(const void* a, const void* b);

class sprofile_t {
public:
    def_pool_t pool;   // objects "mini_gameNN", each with binary keys "score00".."score04"
    bool keep_file = false;   // the file on disk is damaged and could not be kept aside: never
                              // written over, so the player's scores are not lost

    sprofile_t() = default;
    sprofile_t(const sprofile_t&) = delete;
    sprofile_t& operator=(const sprofile_t&) = delete;

    // The record at a rank of a game's table into record. False when there is none, or when the
    // stored record is not size bytes long (reported; record is then untouched).
    [[nodiscard]] bool get_score(i32 game, i32 index, void* record, u32 size) const;

    // Reads "/saves/scores.def". False when it is missing or damaged; a damaged file is first
    // kept as "/saves/scores.def.bad" (reported), since the next save replaces it; when even that
    // copy fails, the file is left alone and no save of this profile writes over it. The pool is
    // empty after a failure.
    [[nodiscard]] bool load();
    // Replaces the file with the pool (save_file_write); false, reported, on failure, the previous
    // file then left whole.
    bool save() const;
    // Empties a game's table and saves; a game without a table is left alone (no save).
    void clear(i32 game);
    // Puts a record of size bytes into the game's table at the place compare gives it and keeps
    // the best five. Returns its rank 0-4 (the file is then saved), or -1 when it did not make the
    // table or the record size is outside 1 .. score_record_max (reported).
    i32 add_score(i32 game, const void* record, u32 size, score_compare_fn compare);
};
