// Camera-facing plant billboards gathered into batches of up to 32 quads of one material, each
// batch one render prototype: positions from the batch, the colour and texture coordinates from
// tables shared by every batch of a pool, indices from one shared table. The pool is sized when
// the plants load and reused every frame, so drawing billboards allocates nothing.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;
struct r_packet_t;
struct r_proto_t;
struct r_shader_inst_t;
class game_world_t;

constexpr u32 bboard_batch_quads = 32;                         // quads of one batch
constexpr u32 bboard_batch_vertices = 4 * bboard_batch_quads;  // 128
constexpr u32 bboard_batch_indices = 6 * bboard_batch_quads;   // 192
constexpr const char* bboard_fallback_instance = "plant.transparent";   // for a material not loaded

// The shader instance a material item names, when it is loaded and names a registered one; else
// the fallback instance.
const r_shader_inst_t* material_instance(const c_item_t* material, const char* fallback);

// The tables every batch of a pool reads: per vertex the colour and texture coordinates, and the
// indices of 32 quads (4i, 4i+1, 4i+2, 4i, 4i+2, 4i+3).
struct bboard_shared_t {
    u32 colours[bboard_batch_vertices];        // one colour word repeated; all bytes 255 at first
    f32 texcoords[bboard_batch_vertices][2];   // (0, 1), (0, 0), (1, 0), (1, 1) per quad
    u16 indices[bboard_batch_indices];
};

// One batch: the corners of its quads in the world, and its prototype.
struct plant_bboard_batch_t {
    vec3 positions[bboard_batch_vertices];   // world units
    const bboard_shared_t* shared;           // borrowed from the pool
    c_item_t* material;                      // borrowed from the plant kind; null while empty
    u32 vertex_count;                        // [<= bboard_batch_vertices]
    u32 index_count;                         // 6 per quad
    u32 use_count;                           // submissions since the pool was set up
    vec3 centre;                             // bounding sphere of the quads, set at submission
    f32 radius;
    r_packet_t* vpacket;                     // counted: "bboard_vpd_vertex" over this batch
    r_packet_t* ipacket;                     // counted: "bboard_ipd" over the shared indices
    r_proto_t* proto;                        // counted: the batch's prototype
};

// The pool of batches and the one being filled.
class plant_bboard_pool_t {
public:
    plant_bboard_batch_t* batches = nullptr;   // [capacity]; owned (host memory)
    u32 capacity = 0;
    u32 used = 0;                               // batches submitted this frame
    plant_bboard_batch_t* current = nullptr;   // the batch being filled, or null; into batches
    bboard_shared_t shared;                     // the tables every batch reads

    plant_bboard_pool_t();
    ~plant_bboard_pool_t();
    plant_bboard_pool_t(const plant_bboard_pool_t&) = delete;
    plant_bboard_pool_t& operator=(const plant_bboard_pool_t&) = delete;

    // Sizes the pool for this many batches with their packets and prototypes; false (reported,
    // the pool left empty) when the host has no memory or the renderer refuses a prototype.
    [[nodiscard]] bool setup(u32 batch_count);
    // Frees the batches, their packets and prototypes.
    void release();
    // Sets the shared colour word of every vertex.
    void set_colour(u32 colour);
    // Starts a frame: no batch is filled or submitted.
    void begin_frame();
    // Appends one quad of four world corners (bottom left, top left, top right, bottom right)
    // drawn with material. A full batch or another material submits the current batch to the
    // world and starts the next; false when the pool has no batch left (the quad is not drawn).
    bool add_quad(game_world_t* world, c_item_t* material, const vec3 corners[4]);
    // Submits the batch being filled, when it holds a quad.
    void flush(game_world_t* world);
};
