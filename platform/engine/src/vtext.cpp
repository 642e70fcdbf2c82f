/*
 * Text, path and file helpers that mostly take null input as empty and report through their return
 * values. Formatting and splitting cut text to the given buffer size, while the number parsers
 * skip leading blanks, stop at the first character that does not fit and clamp decimal values to
 * the type's range.
 */
#include "tolv/vtext.h"

#include <cerrno>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "engine_mem.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_separator(char c) { return c == '/' || c == '\\'; }

// Copies len characters of src into out (size bytes) cut to size - 1; false when cut.
bool put_part(const char* src, size_t len, char* out, u32 size)
{
    // A part the caller does not want counts as complete; a buffer of size 0 receives nothing, not
    // even a terminator.
    if (!out) return true;
    if (size == 0) return len == 0;
    const size_t n = len < size - 1 ? len : size - 1;
    std::memcpy(out, src, n);
    out[n] = '\0';
    return n == len;
}

}  // namespace

i32 v_vsnprintf0(char* buf, u32 size, const char* fmt, va_list args)
{
    if (!buf || size == 0) return 0;
    if (!fmt) {
        buf[0] = '\0';
        return 0;
    }
    const int n = std::vsnprintf(buf, size, fmt, args);
    if (n < 0) {   // an encoding error leaves the buffer's content unspecified
        buf[0] = '\0';
        return 0;
    }
    // Returns the characters stored, not the length the full text would need: "hello" into 4 bytes
    // leaves "hel" and returns 3.
    return static_cast<u32>(n) < size ? n : static_cast<i32>(size - 1);
}

i32 v_snprintf0(char* buf, u32 size, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const i32 n = v_vsnprintf0(buf, size, fmt, args);
    va_end(args);
    return n;
}

// Returns the end of the copy, so calls can be chained. When src has n or more characters no
// terminator is written, and the caller must add it at the returned position.
char* v_stpncpy(char* dst, const char* src, u32 n)
{
    u32 i = 0;
    for (; i < n && src[i] != '\0'; ++i) dst[i] = src[i];
    if (i < n) dst[i] = '\0';
    return dst + i;
}

i32 v_atoi(const char* text)
{
    if (!text) return 0;
    const char* p = text;
    while (is_blank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    u32 base = 10;
    // The prefix counts only with a hex digit behind it; "0xg" is read as octal 0 and stops at the
    // x. A leading 0 selects octal, so "010" is 8 and "08" is 0.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
    }
    u64 value = 0;
    for (;; ++p) {
        u32 digit;
        const char c = *p;
        if (c >= '0' && c <= '9') digit = static_cast<u32>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<u32>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<u32>(c - 'A' + 10);
        else break;
        if (digit >= base) break;
        value = value * base + digit;
        // Holding the value just above 32 bits keeps the next multiplication within u64 however
        // many digits follow.
        if (value > 0xFFFFFFFFull) value = 0x100000000ull;   // saturate above any 32-bit value
    }
    if (base != 10) {
        // The bit pattern the notation denotes, taken modulo 2^32.
        const u32 bits = static_cast<u32>(value > 0xFFFFFFFFull ? 0xFFFFFFFFull : value);
        // Hex and octal may fill all 32 bits: "0xFFFFFFFF" gives -1, where the same number in
        // decimal gives INT32_MAX.
        const u32 r = negative ? 0u - bits : bits;
        return static_cast<i32>(r);
    }
    if (negative) return value >= 0x80000000ull ? INT32_MIN : -static_cast<i32>(value);
    return value >= 0x7FFFFFFFull ? INT32_MAX : static_cast<i32>(value);
}

f32 v_atof(const char* text)
{
    if (!text) return 0.0f;
    const char* p = text;
    while (is_blank(*p)) ++p;
    bool negative = false;
    // The sign is taken by hand because from_chars accepts no leading plus.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Only a digit or a '.' followed by a digit starts a number: "inf", "nan", "+-1" do not.
    const bool digit_first = *p >= '0' && *p <= '9';
    const bool dot_first = *p == '.' && p[1] >= '0' && p[1] <= '9';
    if (!digit_first && !dot_first) return 0.0f;
    const char* end = p + std::strlen(p);
    double value = 0.0;
    const std::from_chars_result r = std::from_chars(p, end, value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Tell overflow from underflow by the exponent's sign; the mantissa has digits.
        const char* e = p;
        while (e < end && *e != 'e' && *e != 'E') ++e;
        const bool tiny = e + 1 < end && e[1] == '-';
        value = tiny ? 0.0 : DBL_MAX;
    } else if (r.ec != std::errc()) {
        return 0.0f;
    }
    // Keeps the result finite: "1e39" gives FLT_MAX, not infinity.
    if (value > FLT_MAX) value = FLT_MAX;
    const f32 f = static_cast<f32>(value);
    return negative ? -f : f;
}

bool v_fnsplit(const char* path, char* folder, u32 folder_size, char* name, u32 name_size, char* ext,
               u32 ext_size)
{
    if (!path) {
        put_part("", 0, folder, folder_size);
        put_part("", 0, name, name_size);
        put_part("", 0, ext, ext_size);
        return false;
    }
    const size_t len = std::strlen(path);
    size_t base = 0;   // start of the last component
    for (size_t i = 0; i < len; ++i)
        if (is_separator(path[i])) base = i + 1;
    size_t dot = len;  // start of the extension
    // Stopping above base + 1 keeps a leading dot in the name: ".cfg" has no extension.
    // "a/b.tar.gz" splits into "a/", "b.tar" and ".gz", so the three parts joined give the path
    // again.
    for (size_t i = len; i > base + 1; --i)
        if (path[i - 1] == '.') {
            dot = i - 1;
            break;
        }
    bool whole = put_part(path, base, folder, folder_size);
    // put_part stands before && so that every part is written even when an earlier one was cut.
    whole = put_part(path + base, dot - base, name, name_size) && whole;
    whole = put_part(path + dot, len - dot, ext, ext_size) && whole;
    return whole;
}

char* v_dos2unix_path(char* path)
{
    if (!path) return path;
    for (char* p = path; *p; ++p)
        if (*p == '\\') *p = '/';
    return path;
}

// The block has one extra byte for a terminator, so text can be used as a string; length gives the
// true size when the file contains zero bytes. A short read fails as a whole. The caller releases
// the block with v_freefile.
char* v_readfile(const char* path, u32* length)
{
    if (length) *length = 0;
    if (!path) return nullptr;
    FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    char* buffer = nullptr;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (size >= 0 && size < 0x7FFFFFFF && std::fseek(f, 0, SEEK_SET) == 0) {
        buffer = static_cast<char*>(engine_alloc(static_cast<size_t>(size) + 1));
        if (buffer && std::fread(buffer, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size)) {
            buffer[size] = '\0';
            if (length) *length = static_cast<u32>(size);
        } else {
            engine_free(buffer);
            buffer = nullptr;
        }
    }
    std::fclose(f);
    return buffer;
}

void v_freefile(char* buffer)
{
    engine_free(buffer);
}

bool v_mkdir(const char* path)
{
    if (!path || !*path) return false;
    char work[1024];
    const size_t len = std::strlen(path);
    if (len >= sizeof(work)) return false;
    std::memcpy(work, path, len + 1);
    v_dos2unix_path(work);
    // Create each folder on the way, then the folder itself; existing ones are fine.
    for (size_t i = 1; i <= len; ++i) {
        // Cuts the path at each slash in turn, so "a/b/c" makes "a", "a/b" and "a/b/c". Starting
        // at 1 skips the root slash, and including len handles the full path.
        if (work[i] != '/' && work[i] != '\0') continue;
        const char keep = work[i];
        work[i] = '\0';
        if (::mkdir(work, 0755) != 0 && errno != EEXIST) {
            work[i] = keep;
            return false;
        }
        work[i] = keep;
    }
    struct stat st;
    // EEXIST is also reported for a plain file of that name, so the end result is checked to be a
    // folder.
    return ::stat(work, &st) == 0 && S_ISDIR(st.st_mode);
}

// Splits a private copy in place, and argv points into it, so the parts last until the next call.
// Empty parts are kept: "a,,b" gives three. Text beyond the buffer and parts beyond max_args are
// dropped.
i32 arg_t::separate(const char* text, char sep)
{
    argc = 0;
    buffer[0] = '\0';
    if (!text || !*text) return 0;
    const char* end = v_stpncpy(buffer, text, max_text - 1);
    buffer[end - buffer] = '\0';
    char* part = buffer;
    for (char* p = buffer;; ++p) {
        if (*p != sep && *p != '\0') continue;
        // Read before the separator is overwritten, since afterwards both cases look like the end
        // of the text.
        const bool last = *p == '\0';
        *p = '\0';
        if (argc < max_args) argv[argc++] = part;
        if (last) break;
        part = p + 1;
    }
    return argc;
}
