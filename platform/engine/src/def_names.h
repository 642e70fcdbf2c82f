// Name matching of definition trees: case-insensitive, with indexed names formed as the base name
// followed by the index in at least two decimal digits. Only def_indexed_name allocates.
#pragma once

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "tolv/engine_alloc.h"
#include "tolv/types.h"

// True when full is name[0..length) followed, for index >= 0, by the index ("%02d").
inline bool def_name_matches(const tolv_string& full, const char* name, size_t length, i32 index)
{
    if (full.size() < length || strncasecmp(full.c_str(), name, length) != 0) return false;
    if (index < 0) return full.size() == length;
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%02d", index);
    return full.size() == length + static_cast<size_t>(n) && std::memcmp(full.c_str() + length, digits, n) == 0;
}

inline bool def_name_matches(const tolv_string& full, const char* name, i32 index)
{
    return def_name_matches(full, name, std::strlen(name), index);
}

// Sets out to the full name of an indexed object or key, name[0..length) followed, for
// index >= 0, by the index ("%02d"); throws std::bad_alloc.
inline void def_indexed_name(tolv_string* out, const char* name, size_t length, i32 index)
{
    out->assign(name, length);
    if (index >= 0) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%02d", index);
        out->append(digits);
    }
}

inline void def_indexed_name(tolv_string* out, const char* name, i32 index)
{
    if (!name) name = "";
    def_indexed_name(out, name, std::strlen(name), index);
}

// A hash of a name that ignores case, for the tables that find keys by name.
inline u32 def_name_hash(const char* name, size_t length)
{
    u32 h = 2166136261u;   // FNV-1a
    for (size_t i = 0; i < length; ++i) {
        u8 c = static_cast<u8>(name[i]);
        if (c >= 'A' && c <= 'Z') c = static_cast<u8>(c + ('a' - 'A'));
        h = (h ^ c) * 16777619u;
    }
    return h;
}
