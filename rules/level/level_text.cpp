#include "rules/level/level_text.h"

#include "tolv/lcl.h"

namespace {

constexpr i32 translation_size = 1024;

bool is_conversion(char c)
{
    return c == 's' || c == 'd' || c == 'i' || c == 'u';
}

}  // namespace

void level_text_fill(const char* key, const char* const* values, u32 count, char* out, u32 size)
{
    if (!out || size == 0) return;
    char format[translation_size];
    (void)lcl_translate(key, format, sizeof format);
    u32 n = 0, next = 0;
    const auto put = [&](char c) {
        if (n + 1 < size) out[n++] = c;
    };
    for (const char* p = format; *p; ++p) {
        if (p[0] != '%') {
            put(*p);
        } else if (p[1] == '%') {
            put('%');
            ++p;
        } else if (is_conversion(p[1])) {
            const char* value = next < count && values[next] ? values[next] : "";
            ++next;
            for (; *value; ++value) put(*value);
            ++p;
        } else {
            put('%');
        }
    }
    out[n] = '\0';
}
