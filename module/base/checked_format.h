// Formats translated texts that serve as printf formats, checking every conversion of the
// translation against the values the caller supplies before any value is read.
#pragma once

#include <concepts>
#include <cstddef>
#include <initializer_list>

#include "tolv/types.h"

// What a value handed to checked_format is; a conversion takes only its own kind.
enum class fmt_arg_t : u8 { int_arg, double_arg, string_arg };

// One value for a conversion: a tagged integer, real or text.
struct fmt_value_t {
    fmt_arg_t kind;          // which member below holds the value
    union {
        i64 i;               // int_arg: "%d", "%i", "%u", "%x", "%X", "%o", "%c" (any length modifier)
        double d;            // double_arg: "%f", "%F", "%e", "%E", "%g", "%G", "%a", "%A"
        const char* s;       // string_arg: "%s"; borrowed, null writes as empty
    };

    template <std::integral T>
    constexpr fmt_value_t(T value) : kind(fmt_arg_t::int_arg), i(static_cast<i64>(value)) {}
    template <std::floating_point T>
    constexpr fmt_value_t(T value) : kind(fmt_arg_t::double_arg), d(static_cast<double>(value)) {}
    constexpr fmt_value_t(const char* value) : kind(fmt_arg_t::string_arg), s(value) {}
};

constexpr size_t checked_format_size = 4096;   // bytes of a format after translation; longer is cut

// Formats the format, translated first ("@@g_tr_dist@@" becomes its text in the player's
// language), with the values the caller supplies, taken in order. Flags, width and precision
// (up to 255 each) and "%%" are honoured. When a conversion does not fit the value it would
// take, when there is no value left for it, or when it is one we do not write ("%n", "%p", "*"),
// no value is read: the translated text is shown as it stands and the format is reported once
// per format text. Surplus values are ignored. The output is always terminated; a result that
// does not fit is cut at the end of its last whole UTF-8 character. Returns the characters
// written (at most size - 1; 0 when size is 0).
size_t checked_format(char* out, size_t size, const char* format, std::initializer_list<fmt_value_t> args);
