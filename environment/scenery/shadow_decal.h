// A shadow decal under a placed model: the ground's collision triangles inside a box cast away
// from the sun (or centred under the model), clipped to the box and textured across it, held in
// one node of fixed vertex capacity. The static model server and the plants cast theirs alike,
// each with its own capacity; a node is sized once and rebuilt in place.
#pragma once

#include "world/world.h"
#include "tolv/bsphere.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

constexpr f32 shadow_min_sun_y = 0.174f;      // lower suns cast no shadow decal
constexpr u32 shadow_vertex_reserve = 2;      // a node takes triangles while below capacity - this
constexpr u32 shadow_clip_points = 9;         // a triangle clipped by six planes keeps at most this
constexpr u32 shadow_queue_min_vertices = 6;  // a node with fewer vertices is not drawn
constexpr u32 shadow_draw_mode = 0x509;       // flag word of a queued node: sorted as a decal batch

struct c_item_t;
struct r_packet_t;
struct r_proto_t;
class game_world_t;

// Where and how one model casts its shadow.
struct shadow_cast_t {
    vec3 position;           // the model's origin, world units
    f32 scale = 1.0f;        // the model's x scale, applied to both footprint sides
    i32 foot_width = 0;      // footprint across the sun, world units; 0 casts nothing
    i32 foot_depth = 0;      // footprint along the sun (under the model when centred)
    bool centered = false;   // the shadow lies under the model instead of away from the sun
    vec3 sun;                // unit, towards the sun
    vec3 away_from_sun;      // unit, horizontal
};

// What the shadows take of a sun vector: the horizontal way away from the sun, (-x, 0, -z)
// made unit (left unchanged for a sun straight up), and the sun's yaw + 180 degrees.
void shadow_sun_frame(const vec3& sun, vec3* away_from_sun, f32* yaw_away);

class shadow_decal_t {
public:
    vec3* positions = nullptr;   // [capacity] world; owned (host memory, with the arrays below)
    f32 (*uvs)[2] = nullptr;     // [capacity] texture coordinates across the box [0, 1]
    u32* colours = nullptr;      // [capacity] white with the shadow's alpha in the top byte
    u16* indices = nullptr;      // [3 x capacity] triangle list
    u32 capacity = 0;            // vertices the arrays hold
    u32 vertex_count = 0;
    u32 index_count = 0;
    bsphere_t sphere;            // bounds of the vertices once built
    u8 alpha = 255;              // alpha of every colour word
    r_proto_t* proto = nullptr;      // the node's render prototype, made with the arrays and kept
                                     //   for every frame; counted, null without a back end
    r_packet_t* vpacket = nullptr;   // its vertex and index packets over the arrays; counted
    r_packet_t* ipacket = nullptr;

    shadow_decal_t() = default;
    ~shadow_decal_t();
    shadow_decal_t(const shadow_decal_t&) = delete;
    shadow_decal_t& operator=(const shadow_decal_t&) = delete;

    // Sizes the arrays for max_vertices (at least shadow_vertex_reserve + 3) and, with a back end
    // that makes packets, the prototype that draws them; false when the host has no memory
    // (reported) or the capacity is too small. Done once, at load.
    [[nodiscard]] bool reserve(u32 max_vertices);
    // Rebuilds the node from the ground's triangles under the cast, skipping matters 0 and 14;
    // false, and the node left empty, for a zero footprint, a sun below shadow_min_sun_y or no
    // triangle in the box.
    [[nodiscard]] bool build(const cd_geo_t* ground, const shadow_cast_t& cast);
    // Sets the alpha of every vertex; the colours are written only when it changes.
    void set_alpha(u8 value);
    // Empties the node; its arrays stay.
    void clear();
    // Hands the node's prototype to the world's queues for this frame, drawn with the material
    // (its shader's queue, else the shadow decals' instance); the queue reads the arrays when it
    // draws, so the node stays as it is until the frame is drawn. False, and nothing queued, for
    // a node of fewer than shadow_queue_min_vertices vertices, one whose sphere the view does not
    // see, no material or no prototype.
    bool queue(game_world_t* world, c_item_t* material) const;

    // The box a cast covers: its frame (x across, y away from the sun, z up; origin at the box
    // centre) and half sizes; false when the cast makes no shadow.
    static bool cast_box(const shadow_cast_t& cast, axial_t* frame, vec3* half);
    // The alpha at squared camera distance d2: 255 within near_sq, fading to 0 at far_sq.
    static u8 fade_alpha(f32 d2, f32 near_sq, f32 far_sq);

private:
    bool make_proto();
    void release_proto();
    // Clips one world triangle to the box and appends it as a fan; false when nothing is left.
    bool add_clipped(const axial_t& frame, const vec3& half, const vec3 triangle[3]);
};
