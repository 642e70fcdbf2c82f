// Console commands for a person at the program: "+command arg..." words on its command line, run
// once start-up is done, lines typed or piped on standard input, run as they arrive, and the
// console texts of given frames ("--exec F:TEXT" and the lines of an "--exec-file",
// docs/formats/exec_file.md).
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

// A console text the program runs before a frame.
struct timed_command_t {
    long frame;          // 1 the first frame; 0 before the module starts
    std::string text;    // console text, not empty
};

// A whole number of frames: decimal digits only, no sign, no blanks, within a long.
TOLV_API bool read_frame_count(const char* word, long* out);
// "<frame>:<console text>": a whole number of frames, a colon and text that is not empty; false,
// with nothing added, otherwise.
TOLV_API bool read_timed_command(const char* word, std::vector<timed_command_t>* out);
// The "<frame>:<console text>" lines of a file, in file order, as if each were given to
// "--exec"; blank lines and lines whose first word begins with "#" or "//" are skipped, and a
// line's blanks around the frame and at its end are not part of it. False, with the file's
// name, its line number and what is wrong in why and nothing added, for a file that cannot be
// read, a line that is no timed command or one longer than console_input_t::line_max.
TOLV_API bool read_exec_file(const char* path, std::vector<timed_command_t>* out, std::string* why);
