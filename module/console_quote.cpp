#include "module/console_quote.h"

#include <cstring>

bool console_quote(const char* text, char* out, u32 size)
{
    if (!out || size == 0) return false;
    out[0] = '\0';
    if (size < 3) return false;   // not even the two quotes and the zero
    u32 n = 0;
    out[n++] = '"';
    for (const char* c = text ? text : ""; *c; ++c) {
        if (*c == '\n' || *c == '\r') {
            out[0] = '\0';
            return false;
        }
        const bool escape = *c == '"' || *c == '\\';
        // Room for this character, the closing quote and the zero.
        if (n + (escape ? 2u : 1u) + 2u > size) {
            out[0] = '\0';
            return false;
        }
        if (escape) out[n++] = '\\';
        out[n++] = *c;
    }
    out[n++] = '"';
    out[n] = '\0';
    return true;
}

bool console_command_line(const char* command, const char* argument, char* out, u32 size)
{
    if (!out || size == 0) return false;
    out[0] = '\0';
    const size_t name = command ? std::strlen(command) : 0;
    // The name, a blank, and at least the quoted word's two quotes and the zero.
    if (name == 0 || name + 4 > size) return false;
    std::memcpy(out, command, name);
    out[name] = ' ';
    if (!console_quote(argument, out + name + 1, size - static_cast<u32>(name) - 1)) {
        out[0] = '\0';
        return false;
    }
    return true;
}
