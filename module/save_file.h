// Saved definition files of the player (hunter profiles and the score file): their cipher key
// number, and the reading and replacing of one enciphered definition file.
#pragma once

#include "tolv/cipher.h"
#include "tolv/types.h"

class def_pool_t;

// Key number of every saved file: a constant of the game, so that nothing a player sets can
// leave his profiles and scores unreadable. Every file written so far is enciphered under it.
constexpr i32 save_key_number = cipher_default_key_number;

// Outcome of reading a saved file: the caller tells a file that is not there from one that is
// there but cannot be used (it must not be overwritten blindly).
enum class save_read_t {
    ok,        // deciphered and read into the pool
    missing,   // no such file (or a folder of that name)
    damaged,   // there, but unreadable, not enciphered under the key, or not definition text
    refused,   // not read for want of memory: nothing is known of the file, which must stay as it is
};

// Replaces a file with the pool written as definition text and enciphered under the key: the
// text is enciphered in memory, written to "<path>.tmp" and renamed over the file, so a failure
// at any step leaves the previous file whole. A failure is reported as
// "[<owner>] cannot save <path> (<reason>)" and answers false.
[[nodiscard]] bool save_file_write(const char* owner, const char* path, const def_pool_t* pool);

// Clears the pool and reads the deciphered file into it. A damaged file, or one that cannot be
// read for want of memory (refused), is reported as "[<owner>] cannot read <path> (<reason>)";
// the pool is then left empty.
[[nodiscard]] save_read_t save_file_read(const char* owner, const char* path, def_pool_t* pool);

constexpr i32 save_kept_max = 99;   // kept copies of one file: "<path>.bad", "<path>.bad2" .. "<path>.bad99"
constexpr u32 save_kept_size = 160; // bytes of a kept copy's path with its terminator

// Keeps a file that cannot be read beside itself before anything replaces it: copied to the
// first of "<path>.bad", "<path>.bad2" .. "<path>.bad99" that is not there, so no earlier kept
// copy is ever overwritten; a kept copy that already holds the same bytes is used as it is
// (a file met again keeps one copy). The kept copy's path goes to kept. False when no copy
// could be made (reported: "[<owner>] cannot keep <path> as <kept> (<reason>)", or "... (<n>
// kept copies are there already)" when every name is taken); the file must then stay as it is.
[[nodiscard]] bool save_file_keep(const char* owner, const char* path, char (&kept)[save_kept_size]);
