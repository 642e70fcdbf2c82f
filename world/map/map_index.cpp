/*
 * Turns a file's bytes into the table of mesh references: two u32 counts, then a u16 chunk and a
 * u16 mesh per reference. The members are filled only after the whole table has been checked, so a
 * failed read leaves the index empty.
 */
#include "world/map/map_index.h"

#include "world/map/map_reader.h"

map_index_t::~map_index_t() { clear(); }

void map_index_t::clear()
{
    map_free(refs);
    refs = nullptr;
    chunk_count = 0;
    ref_count = 0;
}

bool map_index_t::read(const void* data, size_t size, const char* name)
{
    clear();
    map_reader_t in(data, size);
    const u32 k = in.read_u32();
    const u32 p = in.read_u32();
    if (!in.ok || !in.need(4ull * p)) {
        host->error("[map_index_t] %s is truncated (%zu bytes, %u mesh references)", name, size, p);
        return false;
    }
    // Chunk indices are stored as u16, so at most 0x10000 chunks can be named, 0 to 0xFFFF.
    if (k > 0x10000u) {
        host->error("[map_index_t] %s names too many chunks (%u)", name, k);
        return false;
    }
    // Exactly 4 * p bytes must remain: with p = 3, a file of 20 bytes passes and one of 22 is
    // refused.
    if (in.left() != 4ull * p) {
        host->error("[map_index_t] %s: %zu bytes after the %u mesh references", name, in.left() - static_cast<size_t>(4u * u64{p}), p);
        return false;
    }
    auto* table = static_cast<map_mesh_ref_t*>(p ? map_alloc(sizeof(map_mesh_ref_t) * u64{p}) : nullptr);
    if (p && !table) {
        host->error("[map_index_t] cannot allocate %u mesh references of %s", p, name);
        return false;
    }
    for (u32 i = 0; i < p; ++i) {
        table[i].chunk = in.read_u16();
        table[i].mesh = in.read_u16();
        if (table[i].chunk >= k) {
            host->error("[map_index_t] %s: mesh reference %u names chunk %u of %u", name, i, table[i].chunk, k);
            map_free(table);
            return false;
        }
    }
    chunk_count = k;
    ref_count = p;
    refs = table;
    return true;
}
