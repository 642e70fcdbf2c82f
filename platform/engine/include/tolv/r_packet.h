// A render packet: one stream of a drawable thing (the vertices of a mesh, its indices), read
// through a static descriptor of accessors when the renderer draws it, so the data stays where
// its owner keeps it and counts may change from frame to frame. Packets come from the host
// (gfx_alloc_packet) and are counted by their users: a holder drops its count and calls
// gfx_free_packet when it reaches 0.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;
struct r_packet_t;

constexpr i32 gfx_packet_slots = 16;   // stream slots of a vertex descriptor

// Accessors of a descriptor: each receives the packet, whose item, index and owner say which
// data to answer.
using gfx_packet_data_fn = const void* (*)(const r_packet_t* packet);
using gfx_packet_count_fn = u32 (*)(const r_packet_t* packet);
using gfx_packet_bounds_fn = void (*)(const r_packet_t* packet, vec3* centre, f32* radius);

// One stream of a descriptor: the engine's four-byte attribute code and the accessor of the data.
struct gfx_packet_slot_t {
    u32 code;                     // attribute code, bytes in memory order (0: empty slot)
    gfx_packet_data_fn data;      // null in an empty slot
};

// How the renderer pulls a packet's stream. A vertex descriptor fills up to 16 slots and has a
// bounds accessor; an index descriptor fills slot 0 only and has none.
struct r_packet_desc_t {
    const char* name;                          // for example "map_vpd_vertex"
    gfx_packet_slot_t slots[gfx_packet_slots];
    gfx_packet_count_fn count;                 // vertices or indices; null counts 0
    gfx_packet_bounds_fn bounds;               // null: an index descriptor or no bounds
};

struct r_packet_t {
    i32 refs;                       // holders' counts: 1 from gfx_alloc_packet, +1 per prototype
    const r_packet_desc_t* desc;    // static, borrowed
    c_item_t* item;                 // borrowed: the item whose data the accessors read, or null
    u32 index;                      // which entry of the item (a mesh, a part)
    void* owner;                    // borrowed back pointer for the accessors, or null

    void set_item(c_item_t* data_item) { item = data_item; }
    // The stream count through the descriptor; 0 without an accessor.
    u32 count() const { return desc && desc->count ? desc->count(this) : 0u; }
};
