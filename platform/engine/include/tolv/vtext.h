// Text helpers of the engine: bounded formatting and copying, number conversion that ignores the
// process locale, path splitting, splitting at a separator, and whole-file reads of plain host
// files.
#pragma once

#include <cstdarg>

#include "tolv/types.h"

// printf into buf of size bytes; always terminates when size > 0. Returns the number of
// characters written (without the terminator), which is below size: a cut text answers the
// part that fits. size 0 writes nothing and answers 0.
TOLV_API i32 v_snprintf0(char* buf, u32 size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
TOLV_API i32 v_vsnprintf0(char* buf, u32 size, const char* fmt, va_list args);

// Copies src into dst up to its terminator but at most n characters. The terminator is written
// too when it is reached within n; nothing is padded. Returns the end: dst plus the number of
// characters copied (where the terminator is or would go).
TOLV_API char* v_stpncpy(char* dst, const char* src, u32 n);

// Integer of a text: leading blanks, an optional sign, then decimal digits, 0 and octal digits,
// or 0x / 0X and hexadecimal digits; conversion stops at the first other character. Hexadecimal
// and octal give the 32-bit pattern they denote ("0xFFFFFFFF" is -1, as colour words are
// written); decimal values beyond the i32 range stop at its limits. No digits, or null: 0.
TOLV_API i32 v_atoi(const char* text);

// Real of a text with '.' as the decimal mark whatever the process locale: leading blanks, an
// optional sign, digits with an optional fraction and exponent; a trailing 'f' or anything else
// ends it. Values beyond the float range stop at +-FLT_MAX, tiny ones become 0. No number,
// "inf", "nan", or null: 0.
TOLV_API f32 v_atof(const char* text);

// Splits a path into its folder (with the trailing separator), its name (without extension) and
// its extension (with the dot), so that folder + name + ext is the path: "/defs/game.def" gives
// "/defs/", "game", ".def". Both '/' and '\\' separate folders; a dot that starts the name
// (".cfg") or sits in a folder does not start an extension. Any output may be null; each
// other output receives its part cut to its size - 1 characters and terminated. Returns false
// when a part was cut (or path is null, which empties the outputs).
TOLV_API bool v_fnsplit(const char* path, char* folder, u32 folder_size, char* name, u32 name_size,
                        char* ext, u32 ext_size);

// Turns every backslash of path into a slash, in place; returns path.
TOLV_API char* v_dos2unix_path(char* path);

// Reads a plain host file whole (relative to the working folder, not through the virtual file
// system). Returns a buffer of the file's bytes followed by a terminator, and the length
// without the terminator in *length when length is not null; null when the file cannot be read
// or the host's allocator has no block for it (also when no host is bound), which the caller
// reports. The buffer lies in the host's memory and is released with v_freefile.
[[nodiscard]] TOLV_API char* v_readfile(const char* path, u32* length);
// Gives a buffer of v_readfile back to the host; null is ignored.
TOLV_API void v_freefile(char* buffer);

// Creates a host folder and the folders above it that are missing. True when the folder exists
// afterwards.
TOLV_API bool v_mkdir(const char* path);

// A text split into arguments at a separator character, held in its own buffer.
class TOLV_API arg_t {
public:
    static constexpr i32 max_args = 32;
    static constexpr u32 max_text = 512;

    char buffer[max_text];          // the text with each separator replaced by a terminator
    const char* argv[max_args];     // parts in order; point into buffer
    i32 argc = 0;                   // number of parts

    // Splits text at every sep: "1024x768x32x0" at 'x' gives "1024", "768", "32", "0". Empty
    // parts are kept ("1x" gives "1" and ""); an empty or null text gives no part. Text beyond
    // max_text - 1 characters and parts beyond max_args are dropped. Returns argc.
    i32 separate(const char* text, char sep);
};
