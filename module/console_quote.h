// Writes a text as one console word, so that a path taken from the player's files (a mission,
// a map) passes through a command whatever blanks, ';' or quotes it holds.
#pragma once

#include "tolv/types.h"

// Writes text as one console word: in double quotes, with '"' and '\' escaped, so that blanks
// and ';' stay inside it and the console reads back exactly the text. False (out empty) when it
// does not fit in size bytes with its closing zero or holds a line break (a line end ends the
// console command even inside quotes). A null text is written as the empty word "".
[[nodiscard]] bool console_quote(const char* text, char* out, u32 size);

// A whole command line of a command name and one argument written as one console word:
// "<command> <quoted argument>", for the commands that take a player's path ("start", "edit",
// "map", "menu"). False (out empty) when the argument is refused as above or the line does not
// fit in size bytes.
[[nodiscard]] bool console_command_line(const char* command, const char* argument, char* out, u32 size);
