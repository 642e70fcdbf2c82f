// Console commands for a person at the program: "+command arg..." words on its command line, run
// once start-up is done, and lines typed or piped on standard input, run as they arrive.
#pragma once

#include <string>
#include <vector>

#include "tolv/types.h"

// The program's words split into the game's own and the "+" commands: a word that begins with
// '+' starts a command (the word without its '+'), and the words after it, up to the next such
// word, are its arguments. A word holding a blank, a quote, ';' or '\\' is quoted, with its quotes
// and backslashes escaped, so it stays one word. A lone "+" starts nothing and is the game's.
struct plus_commands_t {
    std::vector<const char*> game_args;   // borrowed from argv, in order
    std::vector<std::string> commands;    // console texts, in order
};
TOLV_API plus_commands_t split_plus_commands(int count, char** words);

// Lines of a file descriptor executed as console text without waiting for them: only a terminal
// or a pipe is read (a file or /dev/null on standard input is left alone), and reading stops at
// the end of input. A line longer than line_max is dropped whole, with a message.
class TOLV_API console_input_t {
public:
    static constexpr size_t line_max = 1024;   // bytes of a line without its end

    explicit console_input_t(int fd);
    // True while the descriptor may still bring lines.
    bool open() const { return fd >= 0; }
    // Executes every whole line that has arrived; returns the lines executed.
    int poll();

private:
    int fd;                  // -1 once the input ended or when it is not read at all
    std::string pending;     // bytes of a line not yet ended
    bool dropping = false;   // the line being read is too long and is dropped to its end
};
