// Reads a text line by line and passes over its comment lines, those that begin with "#": the
// reader of the game's small line files (tournament score files). It borrows the caller's text.
#pragma once

#include "tolv/types.h"

class TOLV_API text_parser_t {
public:
    const char* text = nullptr;   // borrowed; the text ends at size bytes or at a zero byte
    u32 size = 0;                 // bytes of text
    u32 at = 0;                   // offset of the next line to read

    text_parser_t() = default;

    // Starts reading text (size bytes, or up to its first zero byte) from its first line; a null
    // text reads as empty.
    void set_buffer(const char* text, u32 size);
    // Copies the next line that is not a comment, without its end (LF, CR LF or a lone CR), into
    // out, cut to out_size - 1 characters and terminated, and moves past it. Returns the line's
    // whole length, which is out_size or more when it was cut; -1, with out empty, when no line is
    // left. An empty line is a line (length 0); the end of the last line closes no further one.
    i32 read_line(char* out, u32 out_size);
};
