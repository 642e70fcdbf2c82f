// GCC's bounds warnings turned off round a statement where GCC 12 is known to give them wrongly.
// At -O2 it follows the inlined copies of std::string's operator+ (and of a std::vector's insert
// at its end) down a branch that cannot run with the sizes it has already checked: the move of a
// temporary string out of its own 16-byte buffer, which holds texts of up to 15 characters only,
// with the length of the longer concatenated text, or the move of the elements after the end. It
// then says the copy runs past the object (-Warray-bounds, or -Wstringop-overflow and
// -Wstringop-overread when the first is off). clang gives none of them there and knows the last two
// not at all: the pair is empty for it.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#define TW_GCC_BOUNDS_WARNINGS_OFF                            \
    _Pragma("GCC diagnostic push")                            \
    _Pragma("GCC diagnostic ignored \"-Warray-bounds\"")      \
    _Pragma("GCC diagnostic ignored \"-Wstringop-overflow\"") \
    _Pragma("GCC diagnostic ignored \"-Wstringop-overread\"")
#define TW_GCC_BOUNDS_WARNINGS_ON _Pragma("GCC diagnostic pop")
#else
#define TW_GCC_BOUNDS_WARNINGS_OFF
#define TW_GCC_BOUNDS_WARNINGS_ON
#endif
