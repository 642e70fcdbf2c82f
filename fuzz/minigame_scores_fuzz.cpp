// libFuzzer target of the mini games' result records: the bytes are the score profile's text
// (what "/saves/scores.def" holds once deciphered), objects "mini_gameNN" with 140-byte binary
// keys "score00".."score04". Every rank of the five games and of numbers outside them is read as
// the mini games screen reads it and made into its result row. Whatever a record holds (names
// without an end, records of other sizes), a row is a whole text that starts with its rank.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz/map_fuzz.h"
#include "module/module.h"
#include "tolv/def_pool.h"
#include "ui/menus/menus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    map_fuzz_bind();
    sprofile_t scores;
    if (!scores.pool.read_from(reinterpret_cast<const char*>(data), static_cast<i32>(size), "scores.def")) {
        fuzz_forget_messages();
        return 0;
    }
    fuzz_accept();
    for (i32 game = -1; game <= static_cast<i32>(minigames_count); ++game)
        for (i32 rank = 1; rank <= score_table_size + 1; ++rank) {
            minigame_score_t record;
            std::memset(&record, 0xa5, sizeof record);
            const bool stored = scores.get_score(game, rank - 1, &record, sizeof record);
            // A row ends within its buffer, one byte of slack shows a write past it.
            char row[minigames_text_size + 1];
            row[minigames_text_size] = '\x7f';
            minigame_result_row(rank, stored ? &record : nullptr, sizeof record, row, minigames_text_size);
            char prefix[16];
            const int length = std::snprintf(prefix, sizeof prefix, "%d.|", rank);
            if (row[minigames_text_size] != '\x7f' || std::strlen(row) >= minigames_text_size ||
                std::strncmp(row, prefix, static_cast<size_t>(length)) != 0)
                __builtin_trap();
        }
    fuzz_forget_messages();
    return 0;
}
