#include "rules/level/level_text.h"

#include <cstdio>
#include <cstdlib>

#include "tolv/lcl.h"

namespace {

constexpr i32 translation_size = 1024;

bool is_conversion(char c)
{
    return c == 's' || c == 'd' || c == 'i' || c == 'u';
}

// The decimals of a real conversion "f" or ".<n>f" (n of one or two digits) at p; -1 when p
// holds none.
i32 real_precision(const char* p)
{
    if (p[0] == 'f') return 6;
    if (p[0] != '.') return -1;
    i32 digits = 0, n = 1;
    for (; n <= 2 && p[n] >= '0' && p[n] <= '9'; ++n) digits = digits * 10 + (p[n] - '0');
    return n > 1 && p[n] == 'f' ? digits : -1;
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
        } else if (const i32 digits = real_precision(p + 1); digits >= 0) {
            // "%f" or "%.<n>f": a real given as text, written again with n decimals (6 without).
            char real[64] = {};
            if (next < count && values[next])
                std::snprintf(real, sizeof real, "%.*f", digits, std::strtod(values[next], nullptr));
            ++next;
            for (const char* r = real; *r; ++r) put(*r);
            while (*p != 'f') ++p;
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
