/*
 * Loads a map's material list in two passes and turns listed file names into resource names. The
 * measuring pass checks the bytes and reports the block size; the layout pass then reads the same
 * bytes again without checks, so it must only follow a successful measure. Both take the count
 * through one helper and so agree on it.
 */
#include "world/map/material_list.h"

#include <cstdio>
#include <cstring>

#include "world/map/map_reader.h"

namespace {

constexpr u32 material_record_size = material_name_size + 4;   // name, then the item word

i32 listed_count(map_reader_t* in)
{
    const i32 m = static_cast<i32>(in->read_u32());
    return m < 0 ? 0 : m;
}

}  // namespace

bool material_list_measure(const void* file, size_t size, const char* name, u64* bytes)
{
    *bytes = 0;
    map_reader_t in(file, size);
    const i32 m = listed_count(&in);
    // The product is taken in 64 bits because a large count times 68 overflows 32.
    if (!in.ok || !in.need(u64{material_record_size} * static_cast<u32>(m))) {
        host->error("[material_list] %s is truncated (%zu bytes, %d entries)", name, size, m);
        return false;
    }
    for (i32 i = 0; i < m; ++i) {
        const u8* entry = in.bytes(material_record_size);
        if (!std::memchr(entry, 0, material_name_size)) {
            host->error("[material_list] %s: entry %d has no terminator", name, i);
            return false;
        }
    }
    *bytes = map_align(offsetof(material_list_t, entries) + sizeof(material_entry_t) * static_cast<u64>(m));
    return true;
}

material_list_t* material_list_lay_out(void* block, const void* file, size_t size)
{
    map_reader_t in(file, size);
    auto* list = static_cast<material_list_t*>(block);
    list->count = static_cast<u32>(listed_count(&in));
    list->spare = 0;
    for (u32 i = 0; i < list->count; ++i) {
        // Only the 64 name bytes are kept; the record's last 4 are skipped.
        std::memcpy(list->entries[i].name, in.bytes(material_record_size), material_name_size);
        list->entries[i].item = nullptr;
    }
    return list;
}

bool material_resource_name(const char* listed, char* out, size_t cap)
{
    // The length test keeps listed + 8 inside the string: "shaders/a.tga" gives
    // "/materials/a.mat", while a bare "shaders" is copied whole.
    const bool shader = std::strncmp(listed, "shaders", 7) == 0 && std::strlen(listed) >= 8;
    const int n = shader ? std::snprintf(out, cap, "/materials/%s", listed + 8) : std::snprintf(out, cap, "%s", listed);
    if (n < 0 || static_cast<size_t>(n) >= cap) return false;
    char* dot = std::strchr(out, '.');
    if (!dot) return true;
    // ".mat" and its terminator may outrun a shorter extension.
    if (static_cast<size_t>(dot - out) + 5 > cap) return false;
    std::memcpy(dot, ".mat", 5);
    return true;
}
