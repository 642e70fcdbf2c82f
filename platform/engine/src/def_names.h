// Name matching of definition trees: case-insensitive, with indexed names formed as the base name
// followed by the index in at least two decimal digits. Nothing here allocates.
#pragma once

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

#include "tolv/types.h"

// True when full is name[0..length) followed, for index >= 0, by the index ("%02d").
inline bool def_name_matches(const std::string& full, const char* name, size_t length, i32 index)
{
    if (full.size() < length || strncasecmp(full.c_str(), name, length) != 0) return false;
    if (index < 0) return full.size() == length;
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%02d", index);
    return full.size() == length + static_cast<size_t>(n) && std::memcmp(full.c_str() + length, digits, n) == 0;
}

inline bool def_name_matches(const std::string& full, const char* name, i32 index)
{
    return def_name_matches(full, name, std::strlen(name), index);
}

// The full name of an indexed object or key.
inline std::string def_indexed_name(const char* name, i32 index)
{
    std::string full = name ? name : "";
    if (index >= 0) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%02d", index);
        full += digits;
    }
    return full;
}
