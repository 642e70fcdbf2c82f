// The render packets of a loaded geometry chunk: per mesh one vertex packet and one index packet
// that read the mesh's streams out of the chunk's item whenever a render queue draws them, so
// the cache may move the chunk between frames. Made when the chunk loads, given back when it
// unloads; a prototype still holding a packet then keeps it, detached, and reads nothing.
#pragma once

#include "tolv/types.h"

struct c_item_t;
struct r_packet_desc_t;
struct r_packet_t;

// Vertex streams of a mesh without light map: positions, normals, colours, first coordinates,
// the 4-float attribute.
extern const r_packet_desc_t map_vpd_vertex;
// Vertex streams of a light-mapped mesh: positions, normals, both coordinate sets, the 4-float
// attribute (no colours).
extern const r_packet_desc_t map_vpd_lmap;
// The u16 triangle list of a mesh.
extern const r_packet_desc_t map_ipd;

// The packets of one chunk, one vertex and one index packet per mesh.
struct map_packets_t {
    r_packet_t** vertex = nullptr;   // [count]; owned array, one count held on each packet
    r_packet_t** index = nullptr;    // [count]; owned array, one count held on each packet
    u32 count = 0;                   // meshes of the chunk
};

// Makes the packets of every mesh of the resident geometry item's chunk into out (empty
// before). False with a message naming the chunk when memory is short; out is empty then.
[[nodiscard]] bool map_packets_make(c_item_t* geometry, u32 chunk, map_packets_t* out);
// Detaches every packet from the chunk and drops the chunk's count on it; out is empty after.
void map_packets_free(map_packets_t* packets);
