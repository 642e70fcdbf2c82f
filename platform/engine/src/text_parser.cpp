/*
 * Splits a borrowed text into lines without changing or copying it. set_buffer fixes the range and
 * rewinds, then each read_line moves on past one line and its ending, skipping lines that start
 * with '#'.
 */
#include "tolv/text_parser.h"

#include <cstring>

void text_parser_t::set_buffer(const char* text_in, u32 size_in)
{
    text = text_in;
    size = text_in ? size_in : 0;
    // A zero byte ends the text: what follows it is not part of any line.
    if (text) {
        const void* zero = std::memchr(text, '\0', size);
        if (zero) size = static_cast<u32>(static_cast<const char*>(zero) - text);
    }
    at = 0;
}

// Returns the line's full length even when out is too small: 10 characters into a size of 4 store
// 3 and return 10. An empty line gives 0, the end of the text -1.
i32 text_parser_t::read_line(char* out, u32 out_size)
{
    if (out && out_size) out[0] = '\0';
    while (at < size) {
        const u32 begin = at;
        u32 end = begin;
        while (end < size && text[end] != '\n' && text[end] != '\r') ++end;
        at = end;
        if (at < size && text[at] == '\r') ++at;
        // Takes "\r\n" as one ending, so no empty line appears between the two.
        if (at < size && text[at] == '\n' && (at == end || text[at - 1] == '\r')) ++at;
        if (end > begin && text[begin] == '#') continue;
        const u32 length = end - begin;
        if (out && out_size) {
            const u32 copied = length < out_size - 1 ? length : out_size - 1;
            std::memcpy(out, text + begin, copied);
            out[copied] = '\0';
        }
        return static_cast<i32>(length);
    }
    return -1;
}
