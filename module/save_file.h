// Saved definition files of the player (hunter profiles and the score file): the setting that
// holds their cipher key number, and the reading and replacing of one enciphered definition file.
#pragma once

#include "tolv/types.h"

class def_pool_t;

// Key number of saved files before the setting exists; files written by earlier versions of the
// game are enciphered under it, so it must stay the setting's default.
constexpr i32 save_key_default = 1;
constexpr const char* save_key_variable = "g_save_key";   // console variable of the key number

// Outcome of reading a saved file: the caller tells a file that is not there from one that is
// there but cannot be used (it must not be overwritten blindly).
enum class save_read_t {
    ok,        // deciphered and read into the pool
    missing,   // no such file (or a folder of that name)
    damaged,   // there, but unreadable, not enciphered under the key, or not definition text
    refused,   // not read for want of memory: nothing is known of the file, which must stay as it is
};

// Registers the console variable of the key number (archived in the configuration); a second
// call while it is registered does nothing. False when the console refused it.
bool save_key_register();
// The key number of saved files: the variable's value, registering the variable when it is
// missing.
i32 save_key_number();

// Replaces a file with the pool written as definition text and enciphered under the key: the
// text is enciphered in memory, written to "<path>.tmp" and renamed over the file, so a failure
// at any step leaves the previous file whole. A failure is reported as
// "[<owner>] cannot save <path> (<reason>)" and answers false.
[[nodiscard]] bool save_file_write(const char* owner, const char* path, const def_pool_t* pool);

// Clears the pool and reads the deciphered file into it. A damaged file, or one that cannot be
// read for want of memory (refused), is reported as "[<owner>] cannot read <path> (<reason>)";
// the pool is then left empty.
[[nodiscard]] save_read_t save_file_read(const char* owner, const char* path, def_pool_t* pool);

// Copies a file byte for byte (through "<to>.tmp" and a rename). Failures are reported as
// "[<owner>] cannot keep <from> as <to> (<reason>)".
[[nodiscard]] bool save_file_copy(const char* owner, const char* from, const char* to);
