// Growable text kept in the host's memory, always NUL-terminated.
#pragma once

#include "tolv/types.h"

// The buffer grows by doubling and never shrinks until the string is destroyed, so rewriting a
// text of similar length allocates nothing. A change that needs memory the host cannot give
// returns false and leaves the old text unchanged. c_str() is valid until the next change.
class TOLV_API dstring_t {
    char* text = nullptr;   // owned; null until the first non-empty text
    u32 length = 0;         // characters before the terminator
    u32 capacity = 0;       // bytes of text, terminator included

public:
    dstring_t() = default;
    dstring_t(const dstring_t&) = delete;
    dstring_t& operator=(const dstring_t&) = delete;
    ~dstring_t();

    // The text; "" when empty, never null.
    const char* c_str() const { return text ? text : ""; }
    u32 get_length() const { return length; }
    bool empty() const { return length == 0; }

    // Replaces the text with s (null counts as ""), or with its first n characters.
    [[nodiscard]] bool set(const char* s);
    [[nodiscard]] bool set(const char* s, u32 n);
    [[nodiscard]] bool append(const char* s);
    [[nodiscard]] bool append(const char* s, u32 n);
    // Replaces the text with a printf-style formatted text of any length.
    [[nodiscard]] bool format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // Empties the text; the buffer stays.
    void clear();

private:
    [[nodiscard]] bool reserve(size_t bytes);
};
