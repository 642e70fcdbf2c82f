// The map's "mesh.dat": the number of geometry chunks and the table of mesh references that
// light maps and the visibility tree name meshes by.
#pragma once

#include "tolv/types.h"

// A mesh of the map: its chunk and its place in that chunk.
struct map_mesh_ref_t {
    u16 chunk;   // chunk index [< chunk_count]
    u16 mesh;    // mesh index within the chunk; checked when the chunk loads
};

class map_index_t {
public:
    u32 chunk_count = 0;              // K
    u32 ref_count = 0;                // P
    map_mesh_ref_t* refs = nullptr;   // [ref_count]; owned

    map_index_t() = default;
    ~map_index_t();
    map_index_t(const map_index_t&) = delete;
    map_index_t& operator=(const map_index_t&) = delete;

    // Reads the file's bytes (name for messages). A damaged file is reported and leaves the
    // index empty.
    [[nodiscard]] bool read(const void* data, size_t size, const char* name);
    void clear();
};
