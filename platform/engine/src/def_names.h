// Name matching of definition trees: case-insensitive, with indexed names formed as the base name
// followed by the index in at least two decimal digits. Only def_indexed_name and
// def_name_index_t::add allocate.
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

// Positions of the names of a growing list (an object's keys), found without regard to case in
// constant time: a hash table of positions, built once the list reaches table_from names; a
// shorter list is searched directly. The list is reached through name_of(position), which gives
// the name at a position.
class def_name_index_t {
public:
    // The position of the name among the first count of the list, or -1.
    template <class name_of_t>
    i64 find(const tolv_string& name, size_t count, name_of_t name_of) const
    {
        if (slots.empty()) {
            for (size_t i = 0; i < count; ++i)
                if (strcasecmp(name_of(i).c_str(), name.c_str()) == 0) return static_cast<i64>(i);
            return -1;
        }
        for (size_t slot = first_slot(name);; slot = (slot + 1) & (slots.size() - 1)) {
            if (!slots[slot]) return -1;
            if (strcasecmp(name_of(slots[slot] - 1).c_str(), name.c_str()) == 0) return slots[slot] - 1;
        }
    }

    // Notes the last of count names (the list grew by one); throws std::bad_alloc.
    template <class name_of_t>
    void add(size_t count, name_of_t name_of)
    {
        if (count < table_from) return;
        if (2 * count > slots.size()) {
            tolv_vector<u32> grown(slots.empty() ? 4 * table_from : 2 * slots.size(), 0u);
            slots.swap(grown);
            for (size_t i = 0; i + 1 < count; ++i) place(name_of(i), i);
        }
        place(name_of(count - 1), count - 1);
    }

private:
    static constexpr size_t table_from = 16;
    tolv_vector<u32> slots;   // position + 1, 0 for an empty slot; a power of two long

    size_t first_slot(const tolv_string& name) const
    {
        return def_name_hash(name.data(), name.size()) & (slots.size() - 1);
    }

    void place(const tolv_string& name, size_t position)
    {
        size_t slot = first_slot(name);
        while (slots[slot]) slot = (slot + 1) & (slots.size() - 1);
        slots[slot] = static_cast<u32>(position + 1);
    }
};
