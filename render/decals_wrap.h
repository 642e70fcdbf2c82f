// Projected decals: marks (shadows, footprints, bullet holes, blood) laid onto collision
// geometry. Each placement is a small mesh cut out of the triangles around a hit point, clipped
// to a box, textured by projection; "decals.wrap" wraps every nearby triangle facing the
// projection, "decals.plain" only the triangles coplanar with the one hit.
#pragma once

#include "tolv/bmem_manager.h"
#include "tolv/c_item.h"
#include "tolv/vdatalist.h"
#include "tolv/vmath.h"
#include "world/world.h"

struct r_packet_t;

// Optional description of one placement, filled by callers (vehicles, animals, placers).
struct decal_desc_t {
    f32 rotation = 0.0f;                  // texture rotation about the projection axis, degrees
    f32 scale_u = 1.0f, scale_v = 1.0f;   // texture scale on the two box axes
    f32 size_x = 1.0f, size_y = 1.0f;     // factors on x_scale and y_scale
    f32 depth = -1.0f;                    // box depth; 0 or less: the larger half size
    f32 max_angle = 180.0f;               // degrees between a triangle's normal and the reference
    vec3 reference{0.0f, 1.0f, 0.0f};     // compared with triangle normals (normalised before use)
    f32 range = 1.0f;                     // [0, 1] of the largest half size
    i32 excluded_count = 0;               // matters to skip
    const i32* excluded = nullptr;        // matter ids; borrowed for the call
    u32 colour = 0xFFFFFFFFu;             // vertex colour
    u8 flags = 0;                         // bit 0 darken by depth, bit 1 clear the vertex alpha
};

// Everything a placement's triangles follow from besides the triangles of its geom: the hit,
// the geom's placement and bounds, the description and the system's settings, as plain words so
// that two keys compare and hash byte for byte.
constexpr u32 decal_key_words = 46;
struct decal_key_t {
    u32 words[decal_key_words];   // see decals_wrap_t::make_key
    u32 hash;                     // of the words
};

// One placement: a header and its four arrays in one record of the entity's pool.
struct decal_record_t {
    vec3* positions;          // max_points, relative to the geom's world position
    f32* texcoords;           // max_points pairs
    u32* colours;             // max_points
    u16* indices;             // 3 x max_points, triangle fans
    u32 vertex_count;
    u32 index_count;
    cd_geo_t* geom;           // the geom the placement lies on; counted (one reference)
    f32 radius;               // largest distance of a vertex from the first one
    mat4 translation;         // the geom's position, set at draw
    u8 persistent;            // not dropped by drop_oldest
    r_packet_t* vpacket;      // counted: positions, colours and coordinates, read through this
                              //   record; null until the first draw
    r_packet_t* ipacket;      // counted: the triangle fans; null with vpacket
    decal_key_t key;          // what the triangles were cut from; valid when keyed
    u8 keyed;                 // 1 when the same key gives the same triangles again
};

constexpr u32 decal_default_max_points = 72;
constexpr f32 decal_fade_time = 3.0f;         // seconds from reset to the end of the entity
constexpr i32 decal_clip_max = 16;            // points of a clipped triangle (9 at most)
constexpr u32 decal_spare_packets = 16;       // packet pairs a system keeps for its next placements
constexpr u32 decal_memo_slots = 1024;        // hash slots of the placements kept over a reset
constexpr u32 decal_memo_limit = decal_memo_slots / 2;   // placements kept at most

// The frame whose z axis is the direction, built as the decals need it (x and y chosen stably).
axial_t axial_from_normal(const vec3& direction);

class decals_wrap_t {
public:
    char material_name[64] = {};          // exposed "material"
    f32 x_scale = 1.0f, y_scale = 1.0f;   // exposed: width and height of a placement's box
    u32 max_points = decal_default_max_points;  // vertex budget of one placement [>= 4]
    u32 wrap_type = 1;                    // 0 one frame from the hit normal, 1 one per triangle
    bool plain = false;                   // "decals.plain": coplanar triangles only
    u32 record_size = 0;                  // bytes of a placement record
    bmem_manager_t pool;                  // placement records, 16 a block
    vdatalist_t placements;               // oldest first
    // Placements let go of by the last reset, kept until the next reset or tick: a mark laid anew
    // every frame (an animal's blob shadow) from the same hit on the same unmoved ground takes
    // its triangles back instead of cutting them again. Each still holds its geom and packets.
    vdatalist_t kept;
    decal_record_t* memo[decal_memo_slots] = {};   // borrowed from kept: open addressing by key hash
    bool memo_filled = false;             // some slot of memo is set
    c_item_t* material = nullptr;         // counted; null until init
    f32 fade = -1.0f;                     // seconds left of the fade after a reset; -1 none
    // Packets of dropped placements that no prototype held any more, kept for the next placements:
    // a mark laid anew every frame (a vehicle's shadow) then draws without asking the host again.
    r_packet_t* spare_vpackets[decal_spare_packets] = {};   // counted (one each), no owner
    r_packet_t* spare_ipackets[decal_spare_packets] = {};   // counted, paired with spare_vpackets
    u32 spare_count = 0;                  // pairs kept [0, decal_spare_packets]

    decals_wrap_t() = default;
    ~decals_wrap_t();
    decals_wrap_t(const decals_wrap_t&) = delete;
    decals_wrap_t& operator=(const decals_wrap_t&) = delete;

    // Sizes the records from max_points and precaches the material. false when max_points is
    // below 4 or the list cannot be set up (reported).
    bool init();
    // Lays a placement at a trace hit. false when no triangle received a vertex.
    bool place(const cd_hit_t* hit, const decal_desc_t* desc, bool persistent);
    // Drops up to n placements that are not persistent, oldest first (persistent ones move to
    // the end). false when fewer than n could be dropped; an emptied list resets the entity.
    bool drop_oldest(i32 n);
    // Starts the fade and releases every placement.
    void reset();
    // The same for a mark laid anew every frame, except that placements of a known key are kept
    // aside (with their geom and packets) until the next reset or tick, for place to take back
    // when it is asked for the same key: the triangles it would cut again.
    void reset_keeping();
    // Releases every placement, the spare packets and the material without a fade: the owner's end.
    void release();
    // Releases the placements kept by the last reset that no place took back, and counts the fade
    // down; true when it ran out (the owner then ends the entity).
    bool tick(f32 dt);
    // Gives a placement its render packets unless it has them, spare ones first: they read the
    // record's arrays and counts whenever a queue draws them. false when the host refuses one
    // (reported there); the record then has none and the next draw tries again.
    [[nodiscard]] bool record_packets(decal_record_t* r);
    // Lets the spare packets go: the next placements ask the host for their own.
    void release_spares();

    // Releases the placements kept by the last reset.
    void forget_kept();

private:
    decal_record_t* new_record();
    // Drops the geom and the packets and removes the record. Packets no prototype holds become
    // spares while there is room; a prototype still holding them keeps them, detached: they
    // answer no data and no counts until it lets them go.
    void release_record(decal_record_t* r, vdatalist_t* from);
    // The key of a placement at the hit; false when the placement cannot be known again (no
    // geom, or excluded matters the description only borrows).
    bool make_key(const cd_hit_t* hit, const decal_desc_t* desc, decal_key_t* key) const;
    // The kept placement of the key, moved back to the placements; null when none is kept.
    decal_record_t* take_kept(const decal_key_t& key);
    void emit_clipped_polygon(const axial_t& frame, const vec3& half, decal_record_t* r, const vec3* triangle,
                              const decal_desc_t* desc) const;
    bool finish(decal_record_t* r, const cd_hit_t* hit, bool persistent);
};
