#include "ui/toolkit/ui_template.h"

#include <cstdio>
#include <cstring>

#include "tolv/vtext.h"

namespace {

constexpr u32 max_parts = 256;

// The number of an upper-case hexadecimal digit, or -1.
i32 hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes out of a template's text every placeholder of a part the value lacks (parts: how many it
// has), so that none is left when the parts are put in. "%" with one digit names parts 0 to 15;
// with two, from 16 on, when the value has such a part.
void drop_missing_parts(char* text, u32 parts)
{
    char* to = text;
    for (const char* p = text; *p;) {
        const i32 one = p[0] == '%' ? hex_digit(p[1]) : -1;
        if (one < 0) {
            *to++ = *p++;
            continue;
        }
        const i32 second = hex_digit(p[2]);
        const i32 two = second >= 0 ? one * 16 + second : -1;
        const u32 kept = two >= 16 && static_cast<u32>(two) < parts ? 3u : static_cast<u32>(one) < parts ? 2u : 0u;
        if (kept == 0) {
            p += 2;
            continue;
        }
        for (u32 i = 0; i < kept; ++i) *to++ = *p++;
    }
    *to = '\0';
}

}  // namespace

void ui_format_text(char* out, u32 size, const char* format, const char* text)
{
    if (!out || size == 0) return;
    u32 n = 0;
    for (const char* p = format ? format : ""; *p && n + 1 < size; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            for (const char* t = text ? text : ""; *t && n + 1 < size; ++t) out[n++] = *t;
            ++p;
        } else {
            out[n++] = *p;
        }
    }
    out[n] = '\0';
}

// Parts are put in from the last to the first, so that "%10" (part 16) is replaced before "%1"
// could take its first two characters.
void ui_template_fill(const char* text, const char* value, char* out, u32 size)
{
    if (!out || size == 0) return;
    *v_stpncpy(out, text ? text : "", size - 1) = '\0';
    if (!value) return;
    const char* starts[max_parts];
    u32 parts = 0;
    for (const char* p = value; *value && parts < max_parts;) {
        starts[parts++] = p;
        p = std::strchr(p, '|');
        if (!p) break;
        ++p;
    }
    drop_missing_parts(out, parts);
    static char work[ui_template_size];
    for (u32 part = parts; part-- > 0;) {
        const char* start = starts[part];
        const char* end = std::strchr(start, '|');
        const size_t part_length = end ? static_cast<size_t>(end - start) : std::strlen(start);
        char key[16];
        const int key_length = std::snprintf(key, sizeof key, "%%%X", part);
        u32 n = 0;
        for (const char* p = out; *p && n + 1 < sizeof work;) {
            if (std::strncmp(p, key, static_cast<size_t>(key_length)) == 0) {
                for (size_t i = 0; i < part_length && n + 1 < sizeof work; ++i) work[n++] = start[i];
                p += key_length;
            } else {
                work[n++] = *p++;
            }
        }
        work[n] = '\0';
        *v_stpncpy(out, work, size - 1) = '\0';
    }
}
