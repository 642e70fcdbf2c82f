/*
 * Keeps a growable, zero-terminated text in one block of the host's allocator, together with its
 * length and capacity. Setting and appending make room through reserve before they touch the text,
 * and long formatted output goes to a fresh block, so a refusal is reported and leaves the old
 * text intact. The text pointer may be null while nothing has been stored.
 */
#include "tolv/dstring.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine_mem.h"

namespace {

constexpr u32 max_length = 0x7ffffffe;   // longest text, so that sizes stay in u32

// Stops at the first zero or at n, whichever comes first, so s needs no terminator if n bytes can
// be read; null counts as empty.
u32 bounded_length(const char* s, u32 n)
{
    if (!s) return 0;
    const void* end = std::memchr(s, 0, n);
    return end ? static_cast<u32>(static_cast<const char*>(end) - s) : n;
}

}  // namespace

dstring_t::~dstring_t()
{
    engine_free(text);
}

bool dstring_t::reserve(size_t bytes)
{
    if (bytes <= capacity) return true;
    if (bytes > size_t{max_length} + 1) {
        engine_error("[dstring_t] text of %zu bytes is too long", bytes);
        return false;
    }
    // Doubling from 16, a request for 40 bytes in a new string gives 64; the cap below keeps the
    // result within u32.
    size_t grown = capacity ? capacity : 16;
    while (grown < bytes) grown *= 2;
    if (grown > size_t{max_length} + 1) grown = size_t{max_length} + 1;
    // The members change only after this succeeds, because on failure the old block is still the
    // string's own.
    auto* moved = static_cast<char*>(engine_realloc(text, grown));
    if (!moved) {
        engine_error("[dstring_t] out of memory for %zu bytes", grown);
        return false;
    }
    text = moved;
    capacity = static_cast<u32>(grown);
    return true;
}

bool dstring_t::set(const char* s)
{
    return set(s, s ? static_cast<u32>(std::strlen(s) > max_length ? max_length : std::strlen(s)) : 0);
}

bool dstring_t::set(const char* s, u32 n)
{
    const u32 count = bounded_length(s, n);
    if (count == 0) {
        clear();
        return true;
    }
    if (!reserve(size_t{count} + 1)) return false;
    std::memmove(text, s, count);   // s may point into this string
    text[count] = 0;
    length = count;
    return true;
}

bool dstring_t::append(const char* s)
{
    return append(s, s ? static_cast<u32>(std::strlen(s) > max_length ? max_length : std::strlen(s)) : 0);
}

bool dstring_t::append(const char* s, u32 n)
{
    const u32 count = bounded_length(s, n);
    if (count == 0) return true;
    // s may point into this string, which reserve can move.
    const bool inside = text && s >= text && s < text + capacity;
    const size_t offset = inside ? static_cast<size_t>(s - text) : 0;
    if (!reserve(size_t{length} + count + 1)) return false;
    if (inside) s = text + offset;
    std::memmove(text + length, s, count);
    length += count;
    text[length] = 0;
    return true;
}

bool dstring_t::format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    if (n < 0 || static_cast<u32>(n) > max_length) {
        engine_error("[dstring_t] bad format \"%s\"", fmt);
        return false;
    }
    // 255 characters and their zero just fit in small; from 256 on the output was cut and is
    // formatted again below.
    if (static_cast<size_t>(n) < sizeof small) return set(small, static_cast<u32>(n));
    // A fresh buffer: the arguments may point into the old text.
    const size_t bytes = static_cast<size_t>(n) + 1;
    auto* fresh = static_cast<char*>(engine_alloc(bytes));
    if (!fresh) {
        engine_error("[dstring_t] out of memory for %zu bytes", bytes);
        return false;
    }
    // The first pass used up args, so the list has to be started again.
    va_start(args, fmt);
    std::vsnprintf(fresh, bytes, fmt, args);
    va_end(args);
    engine_free(text);
    text = fresh;
    capacity = static_cast<u32>(bytes);
    length = static_cast<u32>(n);
    return true;
}

// Keeps the block, so the next text can reuse its capacity.
void dstring_t::clear()
{
    length = 0;
    if (text) text[0] = 0;
}
