#include "module/console_quote.h"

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
