/*
 * Turns the bytes of a geometry chunk file into one block holding a pointer table, the mesh
 * records and their vertex and index streams. gdt_chunk_measure walks the file, checks it and adds
 * up the block's size; gdt_chunk_lay_out repeats the walk without checks and copies the data, so
 * it may run only on a file that was accepted. Both walks share read_header and stream_sizes, and
 * their sizes must stay in step or the copy overruns the block. gdt_chunk_move later rebases the
 * internal pointers.
 */
#include "world/map/gdt_chunk.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "world/map/map_reader.h"

namespace {

constexpr char gdt_magic[8] = {'G', 'E', 'O', 'M', '0', '0', '0', '7'};
constexpr u32 gdt_mesh_header = 40;   // bytes of a mesh's header in the file

// Six u32 and four floats make 40 bytes, the value of gdt_mesh_header; a field added here changes
// that constant and read_header as well.
struct gdt_header_t {
    u32 max_view, material, matter, flags, vertex_count, index_count;
    float sphere[4];
};

// Reads the fields in file order. A short file or a bad float shows up in in->ok, so the caller
// tests once after the whole header.
gdt_header_t read_header(map_reader_t* in)
{
    gdt_header_t h{};
    h.max_view = in->read_u32();
    h.material = in->read_u32();
    h.matter = in->read_u32();
    h.flags = in->read_u32();
    h.vertex_count = in->read_u32();
    h.index_count = in->read_u32();
    for (float& f : h.sphere) f = in->read_finite();
    return h;
}

// Bytes of each vertex stream of a mesh in the file, in file order: positions, normals,
// colours, first and second texture coordinates, the 4-float attribute.
void stream_sizes(const gdt_header_t& h, u64 out[6])
{
    const u64 v = h.vertex_count;
    out[0] = 12 * v;
    out[1] = 12 * v;
    out[2] = 4 * v;
    out[3] = 8 * v;
    out[4] = (h.flags & gdt_mesh_lightmapped) ? 8 * v : 0;
    out[5] = 16 * v;
}

// Each stream is rounded up by itself, as gdt_chunk_lay_out advances its cursor. Three vertices
// without light map need 36, 36, 12, 24, 0 and 48 bytes, each passed through map_align before
// summing.
u64 mesh_block_bytes(const gdt_header_t& h)
{
    u64 s[6];
    stream_sizes(h, s);
    u64 total = map_align(sizeof(gdt_mesh_t));
    for (u64 b : s) total += map_align(b);
    return total + map_align(2ull * h.index_count);
}

u16 u16_at(const u8* at, u64 i)
{
    // Joins two bytes, low one first, so the index stream may start at any address: 0x34 0x12
    // gives 0x1234.
    return static_cast<u16>(at[2 * i] | (at[2 * i + 1] << 8));
}

template <typename T>
void shift(T*& p, std::ptrdiff_t d)
{
    // A null pointer stays null, which keeps an absent uv1 recognisable after a move.
    if (p) p = reinterpret_cast<T*>(reinterpret_cast<u8*>(p) + d);
}

}  // namespace

bool gdt_chunk_measure(const void* file, size_t size, const char* name, u32 material_count, u64* bytes)
{
    *bytes = 0;
    if (size < 8 || std::memcmp(file, gdt_magic, 8) != 0) {
        host->error("[%s] wrong map version !", name);
        return false;
    }
    map_reader_t in(static_cast<const u8*>(file) + 8, size - 8);
    const u32 count = in.read_u32();
    // Each mesh needs at least its 40-byte header, so 100 bytes left allow a count of 2 at most.
    // This bounds the loop and the pointer table before either depends on count.
    if (!in.ok || count > in.left() / gdt_mesh_header) {
        host->error("[gdt_chunk] %s: %u meshes do not fit in %zu bytes", name, count, size);
        return false;
    }
    u64 total = map_align(offsetof(gdt_chunk_t, meshes) + 8ull * count);
    for (u32 m = 0; m < count; ++m) {
        const gdt_header_t h = read_header(&in);
        if (!in.ok) {
            host->error("[gdt_chunk] %s: mesh %u is truncated or has no finite bounds", name, m);
            return false;
        }
        if (h.vertex_count > gdt_vertex_limit || h.index_count > gdt_index_limit || h.index_count % 3 != 0) {
            host->error("[gdt_chunk] %s: mesh %u has a bad count (%u vertices, %u indices)", name, m,
                        h.vertex_count, h.index_count);
            return false;
        }
        if (h.material >= material_count) {
            host->error("[gdt_chunk] %s: mesh %u names material %u of %u", name, m, h.material, material_count);
            return false;
        }
        u64 s[6];
        stream_sizes(h, s);
        const u8* positions = in.bytes(s[0]);
        // Clearing ok sends non-finite positions to the same message as truncated streams below,
        // and makes the index scan skip this mesh.
        if (positions && !map_all_finite(positions, 3ull * h.vertex_count)) in.ok = false;
        in.bytes(s[1] + s[2] + s[3] + s[4] + s[5]);
        // The indices there are, in order, even when the stream is cut short.
        const u64 indices = in.ok ? std::min<u64>(h.index_count, in.left() / 2) : 0;
        u16 highest = 0;
        for (u64 i = 0; i < indices; ++i) highest = std::max(highest, u16_at(in.at, i));
        // highest starts at 0, so a mesh with neither vertices nor indices would fail the first
        // test; the second lets it pass.
        if (highest >= h.vertex_count && indices > 0) {
            // Searches again for the first bad index, just for the message; the loop ends because
            // highest itself is out of range.
            u64 i = 0;
            while (u16_at(in.at, i) < h.vertex_count) ++i;
            host->error("[gdt_chunk] %s: mesh %u index %u is %u of %u vertices", name, m, static_cast<u32>(i),
                        u16_at(in.at, i), h.vertex_count);
            return false;
        }
        in.bytes(2ull * h.index_count);
        if (!in.ok) {
            host->error("[gdt_chunk] %s: the streams of mesh %u are truncated or not finite (%zu bytes)", name,
                        m, size);
            return false;
        }
        total += mesh_block_bytes(h);
        // Tested after each mesh, so the sum cannot wrap: the limits above cap one mesh at 60 *
        // 65536 bytes of vertex streams plus its indices and padding.
        if (total > map_block_limit) {
            host->error("[gdt_chunk] %s is too large to load (%llu bytes)", name,
                        static_cast<unsigned long long>(total));
            return false;
        }
    }
    if (in.left() != 0) {
        host->error("[gdt_chunk] %s: %zu bytes after the last mesh", name, in.left());
        return false;
    }
    *bytes = total;
    return true;
}

gdt_chunk_t* gdt_chunk_lay_out(void* block, const void* file, size_t size)
{
    auto* chunk = static_cast<gdt_chunk_t*>(block);
    map_reader_t in(static_cast<const u8*>(file) + 8, size - 8);
    chunk->count = in.read_u32();
    chunk->spare = 0;
    // Meshes start behind the pointer table, at the same offset with which gdt_chunk_measure began
    // its total.
    u8* cursor = static_cast<u8*>(block) + map_align(offsetof(gdt_chunk_t, meshes) + 8ull * chunk->count);
    for (u32 m = 0; m < chunk->count; ++m) {
        const gdt_header_t h = read_header(&in);
        auto* mesh = reinterpret_cast<gdt_mesh_t*>(cursor);
        cursor += map_align(sizeof(gdt_mesh_t));
        *mesh = gdt_mesh_t{};
        mesh->max_view = h.max_view;
        mesh->material = h.material;
        mesh->matter = h.matter;
        mesh->flags = h.flags;
        mesh->vertex_count = h.vertex_count;
        mesh->index_count = h.index_count;
        mesh->centre = vec3(h.sphere[0], h.sphere[1], h.sphere[2]);
        mesh->radius = h.sphere[3];
        u64 s[6];
        stream_sizes(h, s);
        // Listed in the file order of stream_sizes, not in the member order of gdt_mesh_t; s[k]
        // and places[k] must name the same stream.
        void** places[6] = {reinterpret_cast<void**>(&mesh->positions), reinterpret_cast<void**>(&mesh->normals),
                            reinterpret_cast<void**>(&mesh->colours),   reinterpret_cast<void**>(&mesh->uv0),
                            reinterpret_cast<void**>(&mesh->uv1),       reinterpret_cast<void**>(&mesh->attr)};
        for (int k = 0; k < 6; ++k) {
            // Leaves uv1 null when it has no bytes; other empty streams still get an address in
            // the block.
            if (s[k] == 0 && k == 4) continue;
            std::memcpy(cursor, in.bytes(s[k]), s[k]);
            *places[k] = cursor;
            cursor += map_align(s[k]);
        }
        // Little-endian indices copy as they stand.
        static_assert(std::endian::native == std::endian::little);
        mesh->indices = reinterpret_cast<u16*>(cursor);
        std::memcpy(mesh->indices, in.bytes(2ull * h.index_count), 2ull * h.index_count);
        cursor += map_align(2ull * h.index_count);
        chunk->meshes[m] = mesh;
    }
    return chunk;
}

void gdt_chunk_move(gdt_chunk_t* chunk, void* new_place, size_t size)
{
    // Pointers are rebased while the data is still at the old place, since an overlapping memmove
    // may overwrite it. Moving from 0x5000 to 0x4000 gives d = -0x1000, so a stream at 0x5200
    // becomes 0x4200. The mesh's lmap and material are left alone because they do not point into
    // this block.
    const std::ptrdiff_t d = static_cast<u8*>(new_place) - reinterpret_cast<u8*>(chunk);
    for (u32 m = 0; m < chunk->count; ++m) {
        gdt_mesh_t* mesh = chunk->meshes[m];
        shift(mesh->colours, d);
        shift(mesh->uv0, d);
        shift(mesh->uv1, d);
        shift(mesh->normals, d);
        shift(mesh->attr, d);
        shift(mesh->positions, d);
        shift(mesh->indices, d);
        shift(chunk->meshes[m], d);
    }
    std::memmove(new_place, chunk, size);
}
