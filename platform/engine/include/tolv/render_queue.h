// The engine's queued renderer: render prototypes (one per model part to draw) are sorted into
// named queues of a queue table through the shader instance of their material, and a queue is
// rendered and flushed as a whole. Shader instances tie an instance name to a shader of the
// rendering path and to the queue its prototypes go to; the shaders of a path are set up with
// gfx_init_shaders and taken down with gfx_shutdown_shaders.
#pragma once

#include "tolv/gfx_types.h"
#include "tolv/r_packet.h"
#include "tolv/types.h"

constexpr i32 gfx_name_size = 32;            // names of tables, queues, instances and shaders
constexpr i32 gfx_max_queues = 16;           // queues of one table
constexpr i32 gfx_max_shader_insts = 64;     // registered shader instances

struct r_proto_t;
struct r_shader_inst_t;
struct c_item_t;

// Build callback of a shader instance: draws the prototype itself; false when it cannot.
using gfx_build_fn = bool (*)(gfx_fbuffer_t* context, r_proto_t* proto);

// A shader instance: what a material kind is drawn with and where its parts queue.
struct r_shader_inst_t {
    char name[gfx_name_size];       // instance name, for example "model.gloss"
    char shader[gfx_name_size];     // shader of the rendering path, for example "lit_shiny_gloss_alpha"
    char queue[gfx_name_size];      // name of the queue its prototypes go to
    u32 flags;                      // gfx_inst_* bits
    gfx_build_fn build;             // null: the queue draws the prototype's streams
};

// Flags of a shader instance, named in registrations by the texts of gfx_inst_flag_names.
constexpr u32 gfx_inst_two_sided = 0x1;
constexpr u32 gfx_inst_depth_offset = 0x2;
constexpr u32 gfx_inst_shadow = 0x4;
constexpr u32 gfx_inst_blend_oneone = 0x8;

constexpr i32 gfx_proto_streams = 4;   // vertex packets of one prototype

// A prototype's state driver: sets the render state that its packets need beyond their material
// (texture-coordinate generation of a packet kind, for instance) right before the prototype is
// drawn, whatever draws it (build callback, shader dispatch or plain draw). Static, named after
// the packets it serves.
struct r_state_drv_t {
    const char* name;                                            // for example "grass_state_drv"
    void (*apply)(gfx_fbuffer_t* context, const r_proto_t* proto);   // null: sets nothing
};

// A render prototype: one part of a model with its vertex and index counts, counted. With
// packets, the counts are pulled through them whenever a queue draws the prototype; without,
// they are the ones given at allocation.
struct TOLV_API r_proto_t {
    i32 refs;                          // the creator's and each queue's; freed at 0
    const r_shader_inst_t* inst;       // borrowed from the registry; null: no queue takes it
    i32 vertices;                      // vertex count of the part's stream
    i32 indices;                       // its draw list's entries (without indices: the vertex count)
    const f32* world;                  // 16 floats, borrowed (the frame data cache); null: identity
    void* owner;                       // the process that queued it, or null
    u32 sort_key;                      // material order within a queue (gfx_plain_material_compare)
    bool kept;                         // its drawer keeps it (gfx_proto_keep): parked at its last
                                       //   release, not freed
    r_proto_t* next;                   // queue link; the queue's
    c_item_t* material;                // counted: the part's material item (gfx_proto_set_material);
                                       //   null: no shader draws it, one plain draw of its streams
    r_packet_t* vpackets[gfx_proto_streams];   // counted (one each): vertex streams, or null
    r_packet_t* ipacket;               // counted: the index stream, or null
    c_item_t* lmap;                    // counted: the light-map texture object the material's pass
                                       //   lays over the part on texture unit 1, read with the
                                       //   second texture coordinates; null: none
    const r_state_drv_t* state_drv;    // static, borrowed: run before each draw; null: none

    // Binds a vertex packet to a stream (0 .. gfx_proto_streams - 1) or an index packet, taking
    // a count on the new one and dropping the old one's (gfx_free_packet at 0); null unbinds.
    // The packet's count is taken at once: stream 0's as the vertex count, the index packet's as
    // the index count. A stream out of range is refused and reported.
    bool set_vpacket(i32 stream, r_packet_t* packet);
    void set_ipacket(r_packet_t* packet);
    void set_material(c_item_t* item);
    // Gives the part its light-map texture object (one reference taken, the old one dropped);
    // null clears.
    void set_lmap(c_item_t* texture);
    void set_state_drv(const r_state_drv_t* driver) { state_drv = driver; }
    // Takes the vertex count from stream 0's packet and the index count from the index packet,
    // each where one is bound.
    void pull_counts();
};

// A shader of the rendering paths as a shader library registers it. init and shutdown run with
// gfx_init_shaders and gfx_shutdown_shaders of each path; dispatch draws one prototype whose
// instance names the shader.
struct r_shader_t {
    const char* name;                  // what instances select it by; borrowed from the library
    const char* description;
    const void* parameters;            // the library's option table; borrowed, may be null
    void (*init)(i32 path, void* context);     // null: nothing to set up
    void (*shutdown)(i32 path);
    bool (*dispatch)(i32 path, void* context, void* proto, u32 extra_flags);   // null: draws nothing
};
constexpr i32 gfx_max_shaders = 32;

// Extra flag bits a shader's dispatch receives for its instance's gfx_inst_* flags.
constexpr u32 gfx_extra_two_sided = 0x1;
constexpr u32 gfx_extra_shadow = 0x10;
constexpr u32 gfx_extra_blend_oneone = 0x20;
constexpr u32 gfx_extra_depth_offset = 0x40;

constexpr i32 gfx_transforms_per_block = 64;   // world matrices of one transform block

// A block of world matrices a queue keeps for its prototypes until its flush.
struct r_transform_block_t {
    r_transform_block_t* next;         // owned: the next block, or null
    i32 used;                          // matrices handed out since the flush
    f32 matrices[gfx_transforms_per_block][16];
};

// A queue: the prototypes queued since its last flush, in insertion order.
struct TOLV_API r_queue_t {
    char name[gfx_name_size];          // name under which it is registered; empty while not
    r_proto_t* head;                   // counted: one reference per queued prototype
    r_proto_t* tail;
    i32 count;
    r_transform_block_t* transforms;   // owned: matrix blocks, kept over flushes so that a steady
                                       //   frame allocates nothing; freed with the queue

    // Sorts the queued prototypes, stably, by the comparison.
    void qsort(i32 (*compare)(const r_proto_t* a, const r_proto_t* b));
    // A copy of a world matrix (16 floats) valid until the next flush, or null (reported) when
    // memory is short.
    const f32* queue_transform(const f32* matrix);
};

struct queue_table_t {
    char name[gfx_name_size];
    r_queue_t* queues[gfx_max_queues];   // borrowed: registered queues, in registration order
    i32 count;
};

// Tables and queues, in host memory. Null with a message when memory is short.
[[nodiscard]] TOLV_API queue_table_t* gfx_table_alloc(const char* name);
TOLV_API void gfx_table_free(queue_table_t* table);
[[nodiscard]] TOLV_API r_queue_t* gfx_queue_alloc();
// Frees a queue after dropping what it holds; a queue still registered is refused.
TOLV_API bool gfx_queue_free(r_queue_t* queue);
// Registers a queue in a table under a name; a name taken or a full table is refused.
TOLV_API bool gfx_queue_register(queue_table_t* table, r_queue_t* queue, const char* name, i32 reserved);
TOLV_API bool gfx_queue_unregister(queue_table_t* table, r_queue_t* queue);
// The registered table of the name (without regard to case), or null.
TOLV_API queue_table_t* gfx_table_find(const char* name);
TOLV_API r_queue_t* gfx_queue_find(const queue_table_t* table, const char* name);
// The queue of the table that takes the prototype (its instance's queue), or null.
TOLV_API r_queue_t* gfx_queue_peek(const queue_table_t* table, const r_proto_t* proto);
// Appends a prototype and takes a reference on it.
TOLV_API bool gfx_queue_insert(r_queue_t* queue, r_proto_t* proto);
// Draws every queued prototype into the context, each after its state driver: its instance's
// build callback; else the dispatch of its instance's shader on the path set up, with its
// material. A prototype that no shader can draw (no instance, its shader not registered, no path
// set up, no material) is skipped and reported, once for each instance and reason until the
// instances are cleared; a prototype whose counts answer no vertex is passed over. Returns the
// number drawn.
TOLV_API i32 gfx_queue_render(gfx_fbuffer_t* context, r_queue_t* queue, i32 flags);
// Empties the queue, dropping its references.
TOLV_API void gfx_queue_flush(r_queue_t* queue);
TOLV_API i32 gfx_plain_material_compare(const r_proto_t* a, const r_proto_t* b);

// Prototypes, counted: alloc gives one reference, free_proto drops one and frees at 0.
[[nodiscard]] TOLV_API r_proto_t* gfx_proto_alloc(const r_shader_inst_t* inst, i32 vertices, i32 indices);
TOLV_API void gfx_proto_add_ref(r_proto_t* proto);
// Drops a reference; returns the references left (0: freed).
TOLV_API i32 gfx_proto_release(r_proto_t* proto);
TOLV_API i32 gfx_live_protos();
// Released prototypes are kept for the next allocation while a queue table lives (models and
// particles queue new prototypes every frame), at most this many: enough for a herd of 200
// animals with the valley's plants (some 1,700 a frame), so that such a frame asks the host for
// none; freeing the last table, or this call, gives them back to the host.
constexpr i32 gfx_proto_spares = 4096;
TOLV_API void gfx_proto_trim();
// A prototype its drawer keeps for the same part's next draw: at its last release it is parked,
// its packets and material still bound, and no longer counted live; gfx_proto_unpark hands it out
// again with one reference (false while someone still holds it), gfx_proto_let_go gives it up
// (freed at once when parked, else at its last release). A herd draws some 1,400 parts a frame:
// parked, they are not bound and unbound again each frame.
TOLV_API void gfx_proto_keep(r_proto_t* proto);
[[nodiscard]] TOLV_API bool gfx_proto_unpark(r_proto_t* proto);
TOLV_API void gfx_proto_let_go(r_proto_t* proto);
// Gives the prototype its material item (one reference taken, the old one dropped); null clears.
TOLV_API void gfx_proto_set_material(r_proto_t* proto, c_item_t* material);

// Drops a holder's count on a packet; the last count frees it through the host. Returns the
// counts left (0: freed or null).
TOLV_API i32 gfx_packet_release(r_packet_t* packet);

// Shader instances. flags is a list of flag names separated by blanks or commas ("two_sided",
// "depth_offset", "shadow", "blend_oneone"); an unknown name is refused.
TOLV_API bool gfx_shader_inst_register(const char* instance, const char* shader, const char* queue, const char* flags,
                                       gfx_build_fn build);
TOLV_API const r_shader_inst_t* gfx_shader_inst_find(const char* instance);
// A number that changes whenever an instance is registered or the instances are cleared, never 0:
// what gfx_shader_inst_find answered under one number it answers for as long as that holds.
TOLV_API u32 gfx_shader_inst_epoch();
TOLV_API i32 gfx_shader_inst_count();
TOLV_API const r_shader_inst_t* gfx_shader_inst_get(i32 index);
// Forgets every registered instance (the module's end).
TOLV_API void gfx_shader_inst_clear();

// Shaders, by name without regard to case. The record is copied; a name taken or a full registry
// is refused. A shader registered while a path is set up is set up for it at once.
TOLV_API bool gfx_shader_register(const r_shader_t* shader);
TOLV_API const r_shader_t* gfx_shader_find(const char* name);
TOLV_API i32 gfx_shader_count();
// Forgets every shader, shutting them down first on the path set up (the module's end).
TOLV_API void gfx_shader_clear();

// The shaders of a rendering path for a frame buffer: one path is set up at a time, each
// registered shader's init run for it (shutdown at the path's end). Init of a second path without
// the shutdown of the first is refused, as is a shutdown of another path.
TOLV_API bool gfx_init_shaders(i32 path, gfx_fbuffer_t* fbuffer);
TOLV_API bool gfx_shutdown_shaders(i32 path, gfx_fbuffer_t* fbuffer);
TOLV_API i32 gfx_shader_path();   // the path set up, 0 for none
