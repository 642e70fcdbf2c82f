/*
 * Loads the geometry chunks of a map on demand and drops them again when idle. open reads the
 * index and makes one record per chunk; acquire loads a chunk if needed and counts a user, release
 * takes that user back, and frame periodically unloads chunks that have no users. The idle test
 * compares last_use with now, so the owner has to keep now current. Pointers obtained from a chunk
 * end with its unload.
 */
#include "world/map/map_chunks.h"

#include <cstdio>
#include <cstring>

#include "module/base/cache_item.h"
#include "tolv/file_bytes.h"
#include "world/map/gdt_chunk.h"
#include "world/map/map_items.h"
#include "world/map/map_reader.h"
#include "world/map/material_list.h"

map_chunks_t::~map_chunks_t() { close(); }

bool map_chunks_t::open(const char* map_folder)
{
    close();
    // snprintf returns the length it wanted, so 64 or more means the name was cut; 63 characters
    // still fit with the terminator.
    if (std::snprintf(folder, sizeof(folder), "%s", map_folder) >= static_cast<int>(sizeof(folder))) {
        host->error("[map_chunks_t] folder name too long (%s)", map_folder);
        folder[0] = 0;
        return false;
    }
    char path[96];
    std::snprintf(path, sizeof(path), "%s/mesh.dat", folder);
    file_bytes_t file;
    if (file_bytes_read(path, static_cast<u32>(map_block_limit), &file) != file_read_t::ok) {
        host->error("[map_chunks_t] cannot read %s (%s)", path, file.reason);
        return false;
    }
    const bool ok = index.read(file.data, file.size, path);
    file_bytes_free(&file);
    if (!ok) return false;
    if (index.chunk_count) {
        chunks = static_cast<map_chunk_t*>(map_alloc(sizeof(map_chunk_t) * u64{index.chunk_count}));
        if (!chunks) {
            host->error("[map_chunks_t] cannot allocate %u chunk records", index.chunk_count);
            index.clear();
            return false;
        }
        // Gives each record its member defaults; unload and acquire depend on loaded and failed
        // starting at 0.
        for (u32 c = 0; c < index.chunk_count; ++c) chunks[c] = map_chunk_t{};
    }
    return true;
}

void map_chunks_t::close()
{
    // Runs before index.clear, which holds the chunk count. The null test covers a store that was
    // never opened or is closed twice.
    for (u32 c = 0; chunks && c < index.chunk_count; ++c) {
        chunks[c].users = 0;
        unload(c);
    }
    map_free(chunks);
    chunks = nullptr;
    index.clear();
    item_ref_reset(&textures);
    purge_countdown = purge_period;
    last_load = -1.0f;
}

material_list_t* map_chunks_t::lock_materials()
{
    // The list is mapped once and kept until close, but locked anew on each call, so each
    // successful call needs its own unlock. A failed mapping is tried again next time.
    if (!textures) {
        char path[96];
        std::snprintf(path, sizeof(path), "%s/textures", folder);
        textures = host->mm_map_fld(path, 0, this, &textures_item_maker);
        if (!textures) {
            host->error("[map_chunks_t] no material list %s", path);
            return nullptr;
        }
    }
    return static_cast<material_list_t*>(cache_item_lock(textures));
}

// Takes geometry, light map and packets in that order and gives back what it already holds when a
// step fails. loaded is set last, and unload ignores a chunk without it, so a failure has to be
// undone here.
bool map_chunks_t::load(u32 c)
{
    map_chunk_t& chunk = chunks[c];
    char path[96];
    std::snprintf(path, sizeof(path), "%s/mesh%04x.gdt", folder, c);
    chunk.geometry = host->mm_map_fld(path, 0, this, &gdt_item_maker);
    if (!chunk.geometry || !cache_item_lock(chunk.geometry)) {
        host->error("[map_chunks_t] chunk %u does not load (%s)", c, path);
        item_ref_reset(&chunk.geometry);
        return false;
    }
    std::snprintf(path, sizeof(path), "%s/lmap%04x", folder, c);
    chunk.lmap = host->mm_map_fld(path, 0, this, &lmap_item_maker);
    if (!chunk.lmap || !cache_item_lock(chunk.lmap)) {
        host->error("[map_chunks_t] light map of chunk %u does not load (%s)", c, path);
        item_ref_reset(&chunk.lmap);
        cache_item_unlock(chunk.geometry);
        item_ref_reset(&chunk.geometry);
        return false;
    }
    // Counted before the packets are made, since release_items takes the use back on failure too.
    ++chunk.lmap_uses;
    if (!map_packets_make(chunk.geometry, c, &chunk.packets)) {
        release_items(chunk);
        return false;
    }
    // A light-map texture that cannot be made is reported; its mesh is drawn without light map.
    map_lmap_textures_make(chunk.geometry, path, c, &chunk.lmaps);
    chunk.loaded = 1;
    chunk.last_use = now;
    last_load = now;
    ++loads;
    return true;
}

void map_chunks_t::unload(u32 c)
{
    // Does not look at users: frame tests them first and close sets them to 0. Textures and
    // packets go before the items they were made from.
    map_chunk_t& chunk = chunks[c];
    if (!chunk.loaded) return;
    map_lmap_textures_free(&chunk.lmaps);
    map_packets_free(&chunk.packets);
    release_items(chunk);
    chunk.loaded = 0;
    ++unloads;
}

void map_chunks_t::release_items(map_chunk_t& chunk)
{
    if (chunk.lmap) {
        if (chunk.lmap_uses) --chunk.lmap_uses;
        cache_item_unlock(chunk.lmap);
        while (chunk.lmap->first_child) host->ci_remove_child(chunk.lmap, chunk.lmap->first_child);
        item_ref_reset(&chunk.lmap);
    }
    // The meshes borrow child items removed above, so their pointers are cleared while the
    // geometry is still locked.
    if (auto* data = static_cast<gdt_chunk_t*>(chunk.geometry->data))
        for (u32 m = 0; m < data->count; ++m) data->meshes[m]->lmap = nullptr;
    cache_item_unlock(chunk.geometry);
    item_ref_reset(&chunk.geometry);
}

gdt_chunk_t* map_chunks_t::acquire(u32 c)
{
    if (c >= index.chunk_count) return nullptr;
    map_chunk_t& chunk = chunks[c];
    // A failure sticks until the map is opened again. No user is counted when null is returned, so
    // there is nothing to release.
    if (chunk.failed) return nullptr;
    if (!chunk.loaded && !load(c)) {
        chunk.failed = 1;
        return nullptr;
    }
    chunk.last_use = now;
    ++chunk.users;
    return static_cast<gdt_chunk_t*>(chunk.geometry->data);
}

void map_chunks_t::release(u32 c)
{
    // Leaves last_use alone: idle time runs from the last acquire, not from the release.
    if (c < index.chunk_count && chunks[c].users > 0) --chunks[c].users;
}

gdt_mesh_t* map_chunks_t::loaded_mesh(u32 ref) const
{
    if (ref >= index.ref_count) return nullptr;
    const map_mesh_ref_t r = index.refs[ref];
    const map_chunk_t& chunk = chunks[r.chunk];
    // Tests the item and not the loaded flag, so it can already answer during load, once the
    // geometry is resident. It neither loads nor counts a user.
    if (!chunk.geometry || !(chunk.geometry->flags & ci_resident) || !chunk.geometry->data) return nullptr;
    const auto* data = static_cast<const gdt_chunk_t*>(chunk.geometry->data);
    return r.mesh < data->count ? data->meshes[r.mesh] : nullptr;
}

void map_chunks_t::frame(float dt)
{
    purge_countdown -= dt;
    if (purge_countdown >= 0.0f) return;
    // With a period of 10 s, a chunk last used at 12 s survives a pass at 20 s, as 22 < 20 fails,
    // and goes at the next one around 30 s.
    for (u32 c = 0; c < index.chunk_count; ++c)
        if (chunks[c].loaded && chunks[c].users == 0 && chunks[c].last_use + purge_period < now) unload(c);
    purge_countdown = purge_period;
}

bool map_chunks_t::set_purge_period(float seconds)
{
    // Written as a negation so that NaN is refused as well.
    if (!(seconds > 0.0f)) return false;
    purge_period = seconds;
    purge_countdown = seconds;
    return true;
}
