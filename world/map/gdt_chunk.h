// A geometry chunk of a map ("mesh%04x.gdt"): the magic "GEOM0007", then the engine's geometry
// data (docs/formats/map_folder.md). Reading measures and checks the file first, then lays the
// chunk out in one block whose internal pointers the cache's mover shifts when it compacts.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;

constexpr u32 gdt_mesh_lightmapped = 1u << 1;   // drawn with the light map of its chunk
constexpr u32 gdt_mesh_fallback = 1u << 2;      // drawn by the draw without visibility tree
constexpr u32 gdt_vertex_limit = 0x10000;       // u16 indices address at most this many
constexpr u32 gdt_index_limit = 0xFFFF;         // feature ids keep the index position in 16 bits

// One mesh of a loaded chunk; streams point into the chunk's block.
struct gdt_mesh_t {
    u32 max_view;          // 0: no limit; else the view distance of the visibility test
    u32 frame;             // draw frame in which the mesh was last drawn
    uintptr_t material;    // index into "textures" as read; the material item once resolved
    c_item_t* lmap;        // light-map child item; borrowed from the chunk's light map, 0 none
    u32 matter;            // collision matter of the triangles
    vec3 centre;           // bounding sphere, engine frame
    float radius;
    u8* colours;           // 4 bytes per vertex, shaded at load
    float* uv0;            // 2 floats per vertex
    float* uv1;            // 2 floats per vertex; 0 unless light-mapped
    float* normals;        // 3 floats per vertex
    float* attr;           // 4 floats per vertex
    vec3* positions;       // engine frame
    u16* indices;          // triangle list [index_count], each < vertex_count
    u32 vertex_count;
    u32 index_count;       // a multiple of 3
    u32 flags;             // gdt_mesh_* bits
};

// The loaded chunk: the mesh count, then one pointer per mesh.
struct gdt_chunk_t {
    u32 count;
    u32 spare;
    gdt_mesh_t* meshes[];
};

// Checks a whole chunk file against its size, its counts and the material list's length;
// false with a message naming the file. On success *bytes is the loaded block's size.
[[nodiscard]] bool gdt_chunk_measure(const void* file, size_t size, const char* name, u32 material_count,
                                     u64* bytes);
// Lays out a file that gdt_chunk_measure accepted into block (of the measured size).
gdt_chunk_t* gdt_chunk_lay_out(void* block, const void* file, size_t size);
// Moves a laid-out chunk of size bytes to new_place (overlap allowed), fixing its pointers.
void gdt_chunk_move(gdt_chunk_t* chunk, void* new_place, size_t size);
