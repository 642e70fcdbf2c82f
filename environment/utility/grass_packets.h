// The render packets of the grass: the layout of a block item's memory, the vertex and index
// descriptors "grass_pt1" and "grass_ipd" whose accessors read a packet's streams out of its
// block item, and the state driver "grass_state_drv" that lays the grass's two texture planes
// over texture unit 1. An item whose memory is not resident yields no vertices and no indices.
#pragma once

#include "tolv/gfx_types.h"
#include "tolv/r_packet.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

struct r_proto_t;
struct r_state_drv_t;

// One packet record of a block item: one grass kind of the block. Offsets count bytes from the
// start of the item's memory.
struct grass_packet_t {
    r_packet_t* vpacket;     // counted (one of the block's): grass_pt1, index = packet number
    r_packet_t* ipacket;     // counted (one of the block's): grass_ipd
    r_proto_t* proto;        // counted (one of the block's): draws the two packets; null when none
    u32 vertex_count;
    u32 index_count;
    u32 position_offset;     // three floats a vertex
    u32 uv_offset;           // two floats a vertex
    u32 index_offset;        // 16-bit, from the packet's first vertex
    vec3 normal;             // average ground normal of the block, unit
    vec3 centre;             // bounding sphere of the ground the kind grew on
    f32 radius;
    u32 colour;              // the environment's light word (0xAARRGGBB); refreshed at each draw
};

// The start of a block item's memory; the packet records follow, then all positions, all
// texture coordinates and all indices.
struct grass_item_head_t {
    u32 packet_count;
    u32 spare;               // keeps the records that follow on an eight-byte boundary
};

// Bytes of a block item of p packets, v vertices and i indices.
constexpr size_t grass_item_bytes(u32 p, u32 v, u32 i)
{
    return sizeof(grass_item_head_t) + size_t{p} * sizeof(grass_packet_t) + size_t{v} * (sizeof(vec3) + 2 * sizeof(f32)) +
           size_t{i} * sizeof(u16);
}

extern const r_packet_desc_t grass_pt1;   // positions (slot 0), the ground normal (slot 2) and the
                                          //   colour word (slot 3) for every vertex, texture
                                          //   coordinates (slot 8)
extern const r_packet_desc_t grass_ipd;   // 16-bit indices

// The record of a grass packet: null when its item is missing or not resident, or the packet's
// number lies past the item's packets.
const grass_packet_t* grass_packet_of(const r_packet_t* packet);
// The packet's average normal and colour word, for a renderer that lights the grass as a whole;
// (0, 1, 0) and white for a packet without a record.
vec3 grass_packet_normal(const r_packet_t* packet);
u32 grass_packet_colour(const r_packet_t* packet);

// Where the state driver finds the grass's texture planes: the vertex packet's owner.
class grass_planes_t {
public:
    // Copies plane index (0 for s, 1 for t) into out (a, b, c, d); false for another index.
    virtual bool get_texgen_plane(i32 index, f32* out) const = 0;

protected:
    ~grass_planes_t() = default;
};

// Before a grass prototype draws: object-linear texture coordinates s and t on texture unit 1
// from the owner's planes 0 and 1. Nothing for a prototype without a grass packet or owner.
void grass_state_drv(gfx_fbuffer_t* context, const r_proto_t* proto);
// The state driver every grass prototype carries: "grass_state_drv".
extern const r_state_drv_t grass_state_driver;
