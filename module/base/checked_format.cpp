#include "module/base/checked_format.h"

#include <cstdio>
#include <cstring>

#include "module/base/host_table.h"
#include "tolv/lcl.h"

namespace {

constexpr u32 max_field = 255;          // largest width or precision a translation may ask for
constexpr size_t number_size = 640;     // a real of 309 digits with the largest precision fits
constexpr u32 report_slots = 256;       // format texts remembered as reported; later ones repeat

u64 reported[report_slots];             // hashes of the format texts reported so far
u32 reported_count = 0;

// One conversion of a format, checked: the printf conversion rebuilt from what was read, so
// that the value handed to snprintf is always of the type the conversion reads.
struct conversion_t {
    size_t length = 0;          // characters of the conversion after its '%'
    bool percent = false;       // "%%": writes '%' and takes no value
    fmt_arg_t kind = fmt_arg_t::int_arg;   // the value it takes
    bool is_unsigned = false;   // "%u", "%x", "%X", "%o"
    bool left = false;          // flag '-' (strings are padded here, not by snprintf)
    i32 width = -1;             // -1 when none
    i32 precision = -1;         // -1 when none
    char printf_form[24] = {};  // "%" flags width precision ["ll"] conversion, for numbers
};

u64 text_hash(const char* text)
{
    u64 h = 14695981039346656037ull;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) h = (h ^ *p) * 1099511628211ull;
    return h;
}

// True the first time a format text is seen here.
bool first_report(const char* format)
{
    const u64 h = text_hash(format);
    for (u32 i = 0; i < reported_count; ++i) {
        if (reported[i] == h) return false;
    }
    if (reported_count < report_slots) reported[reported_count++] = h;
    return true;
}

// Reads a decimal field of at most three digits; false when it is larger than max_field.
bool read_field(const char*& p, i32* value)
{
    u32 v = 0;
    u32 digits = 0;
    while (*p >= '0' && *p <= '9') {
        if (++digits > 3) return false;
        v = v * 10 + static_cast<u32>(*p - '0');
        ++p;
    }
    if (v > max_field) return false;
    *value = static_cast<i32>(v);
    return true;
}

// Parses the conversion after a '%'; false for one we do not write (unknown or missing
// conversion character, '*', "%n", "%p", a wide string, a field over max_field).
bool parse_conversion(const char* start, conversion_t* c)
{
    const char* p = start;
    if (*p == '%') {
        c->percent = true;
        c->length = 1;
        return true;
    }
    char flags[6] = {};
    u32 flag_count = 0;
    while (*p && std::strchr("-+ #0", *p)) {
        if (flag_count == 5) return false;
        if (*p == '-') c->left = true;
        flags[flag_count++] = *p++;
    }
    if (*p >= '0' && *p <= '9' && !read_field(p, &c->width)) return false;
    if (*p == '.') {
        ++p;
        if (!read_field(p, &c->precision)) return false;
    }
    // Length modifiers change only the size a value is read with: every value is read at its
    // full size here, so they are taken and dropped.
    bool has_length = false;
    while (*p && std::strchr("hljztLq", *p)) {
        has_length = true;
        ++p;
    }
    const char conv = *p;
    if (conv == '\0') return false;
    if (std::strchr("di", conv)) {
        c->kind = fmt_arg_t::int_arg;
    } else if (std::strchr("uxXoc", conv)) {
        c->kind = fmt_arg_t::int_arg;
        c->is_unsigned = conv != 'c';
    } else if (std::strchr("fFeEgGaA", conv)) {
        c->kind = fmt_arg_t::double_arg;
    } else if (conv == 's' && !has_length) {
        c->kind = fmt_arg_t::string_arg;
    } else {
        return false;
    }
    c->length = static_cast<size_t>(p - start) + 1;
    // Fields are at most max_field wide; the buffers still hold any int the compiler cannot rule out.
    char precision[16] = {};
    if (c->precision >= 0) std::snprintf(precision, sizeof precision, ".%d", c->precision);
    char width[16] = {};
    if (c->width >= 0) std::snprintf(width, sizeof width, "%d", c->width);
    const bool wide_int = c->kind == fmt_arg_t::int_arg && conv != 'c';
    std::snprintf(c->printf_form, sizeof c->printf_form, "%%%s%s%s%s%c", flags, width, precision, wide_int ? "ll" : "", conv);
    return true;
}

// Whether every conversion of the text has a value of its kind.
bool conversions_fit(const char* text, std::initializer_list<fmt_value_t> args)
{
    const fmt_value_t* next = args.begin();
    for (const char* p = text; *p; ++p) {
        if (*p != '%') continue;
        conversion_t c;
        if (!parse_conversion(p + 1, &c)) return false;
        p += c.length;
        if (c.percent) continue;
        if (next == args.end() || next->kind != c.kind) return false;
        ++next;
    }
    return true;
}

// Appends to the caller's buffer what fits; a cut inside a UTF-8 character drops the
// character's first bytes at the end.
struct text_out_t {
    char* out;                  // caller's buffer
    size_t size;                // bytes of out, terminator included
    size_t at = 0;              // bytes written
    bool cut_in_char = false;   // the first byte that did not fit continues a UTF-8 character
    bool full = false;          // a byte did not fit

    void put(const char* bytes, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            if (at + 1 < size) {
                out[at++] = bytes[i];
                continue;
            }
            if (!full) cut_in_char = (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80;
            full = true;
            return;
        }
    }
    void pad(i32 count)
    {
        for (i32 i = 0; i < count; ++i) put(" ", 1);
    }
    size_t finish()
    {
        if (cut_in_char) {
            while (at > 0 && (static_cast<unsigned char>(out[at - 1]) & 0xC0) == 0x80) --at;
            if (at > 0 && (static_cast<unsigned char>(out[at - 1]) & 0xC0) == 0xC0) --at;
        }
        out[at] = '\0';
        return at;
    }
};

void put_string(text_out_t& to, const conversion_t& c, const char* value)
{
    const char* s = value ? value : "";
    const size_t length = c.precision >= 0 ? strnlen(s, static_cast<size_t>(c.precision)) : std::strlen(s);
    const i32 padding = c.width > static_cast<i32>(length) ? c.width - static_cast<i32>(length) : 0;
    if (!c.left) to.pad(padding);
    to.put(s, length);
    if (c.left) to.pad(padding);
}

void put_number(text_out_t& to, const conversion_t& c, const fmt_value_t& value)
{
    char number[number_size];
    i32 n = 0;
    if (c.kind == fmt_arg_t::double_arg) {
        n = std::snprintf(number, sizeof number, c.printf_form, value.d);
    } else if (c.printf_form[std::strlen(c.printf_form) - 1] == 'c') {
        n = std::snprintf(number, sizeof number, c.printf_form, static_cast<int>(value.i));
    } else if (c.is_unsigned) {
        n = std::snprintf(number, sizeof number, c.printf_form, static_cast<unsigned long long>(value.i));
    } else {
        n = std::snprintf(number, sizeof number, c.printf_form, static_cast<long long>(value.i));
    }
    // "%c" of a zero value writes a zero byte, which would end the text before its count: the
    // text stops there.
    if (n > 0) to.put(number, strnlen(number, sizeof number - 1));
}

}  // namespace

size_t checked_format(char* out, size_t size, const char* format, std::initializer_list<fmt_value_t> args)
{
    if (!out || size == 0) return 0;
    char text[checked_format_size];
    (void)lcl_translate(format, text, static_cast<i32>(sizeof text));
    text_out_t to{out, size};
    if (!conversions_fit(text, args)) {
        if (first_report(format ? format : ""))
            host->warning("[checked_format] \"%s\" does not fit its values; shown as it stands: %s", format ? format : "", text);
        to.put(text, std::strlen(text));
        return to.finish();
    }
    const fmt_value_t* next = args.begin();
    for (const char* p = text; *p; ++p) {
        if (*p != '%') {
            const char* plain_end = std::strchr(p, '%');
            const size_t count = plain_end ? static_cast<size_t>(plain_end - p) : std::strlen(p);
            to.put(p, count);
            p += count - 1;
            continue;
        }
        conversion_t c;
        (void)parse_conversion(p + 1, &c);   // checked above
        p += c.length;
        if (c.percent) {
            to.put("%", 1);
            continue;
        }
        if (c.kind == fmt_arg_t::string_arg) put_string(to, c, next->s);
        else put_number(to, c, *next);
        ++next;
    }
    return to.finish();
}
