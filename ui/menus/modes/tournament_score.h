// The tournament score file ("/tournaments/<name>.pts" beside "<name>.def";
// docs/formats/tournament_score.md): comment lines round one score line, whose text names the
// tournament, the score and up to three trophies, enciphered and written as letters "a".."p".
// The writer enciphers under cipher_key_gen(cipher_default_key_number), which the reader's null
// key (the engine's default key) deciphers.
#pragma once

#include "tolv/types.h"

class def_obj_t;

constexpr u32 tournament_line_size = 4096;     // a line of the score file, terminator included
constexpr u32 tournament_trophy_size = 1024;   // one trophy's text, terminator included
constexpr i32 tournament_score_trophies = 3;   // trophies a score line names at most
constexpr f32 tournament_yards_per_unit = 0.021872265f;   // shot distances are shown in yards

// Bytes as score-line letters: each byte b as 'a' + (b & 15), then 'a' + (b >> 4); out holds
// 2 x count letters and a terminator.
void tournament_letters_of(const u8* bytes, u32 count, char* out);
// Score-line letters back to bytes, a byte per pair: (second - 'a') x 16 + (first - 'a'); a
// character outside "a".."p" keeps its low four bits. An odd last letter is passed over. The
// number of bytes written to out (strlen(letters) / 2 of them).
u32 tournament_bytes_of(const char* letters, u8* out);
// The text of one trophy record: species, hunt time, date, shooter, kill zone, weight, score,
// left and right antler, distance and hits on this animal, each translated, joined by "|",
// 1023 characters at most. A field that does not fit is left out with the ones after it
// (reported once per field).
void tournament_trophy_text(const def_obj_t* trophy, char* out, u32 size);
// The letters of the score line for the tournament's id, the score and the first three trophies
// of the pool (null: none): its plain text "<id>|<score>|<n>|<t1>|<t2>|<t3>" with its terminator,
// enciphered, two letters a byte, low nibble first. False, with out zeroed, when the letters and
// their terminator do not fit size bytes (reported) or memory ran out.
[[nodiscard]] bool tournament_score_string(i32 tournament_id, i32 score, const def_obj_t* trophies, char* out,
                                           u32 size);
// The score stored for the tournament file at path: 0 when there is none, when the path, the
// tournament or the score file is not valid, or when the score line is another tournament's.
i32 tournament_read_score(const char* path);
// Replaces the score file when score beats the stored one: the whole file is built first and
// written beside it under a temporary name, then renamed over it, so that any failure keeps the
// old file. True when the file was written.
bool tournament_write_score(const char* path, i32 score, const def_obj_t* trophies);
