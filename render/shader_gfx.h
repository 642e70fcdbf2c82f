// What the render subsystem needs of the graphics back end (the engine's render objects and the
// host's graphics calls), as one record: every call of render/ to the back end goes through the
// record in use. Start-up installs the back end's own (render/shader_backend.h); tests install
// recording ones. Each entry may be null: the caller then skips that step (the texture still
// computes its pixels, a particle system still builds its vertices, a decal gets no packets).
#pragma once

#include "tolv/c_item.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

struct shader_gfx_hooks_t {
    // Creates the texture object named name from the engine's 25-word descriptor and makes image
    // its pixel image (the texture takes its own reference to image). One reference for the caller.
    c_item_t* (*texobj_create)(const char* name, const u32* descriptor, c_item_t* image);
    // Object to eye: the engine's world matrix (gfx_world_matrix) times the view (camera_matrix
    // below). A point p of the object lands at p * M in the camera's frame.
    void (*world_camera_matrix)(mat4* out);
    // gfx_shader_register of one library record (render/shader_library.h); its result.
    bool (*shader_register)(const struct shader_record_t* record);
    // gfx_query(context, number, out): 0 gives the texture units (i32), 3, 5 and 8 a capability byte.
    void (*query)(void* context, i32 number, void* out);
    // gfx_get_path(context).
    i32 (*get_path)(void* context);
    // gfx_fog(context, nine-word fog record or null).
    void (*fog)(void* context, const u32* record);
    // gfx_light(context, index, 31-word light record or null).
    void (*light)(void* context, i32 index, const u32* record);

    // Render prototypes (r_proto_t): shd_lock_proto / shd_unlock_proto, its material item, its
    // light-map texture object (null for none) and its world matrix (null for identity); gfx_draw
    // of its draw list.
    void (*lock_proto)(void* proto);
    void (*unlock_proto)(void* proto);
    c_item_t* (*proto_material)(const void* proto);
    c_item_t* (*proto_lmap)(const void* proto);
    const mat4* (*proto_world)(const void* proto);
    void (*draw)(void* context, const void* proto);
    // The engine's stream builders (shd_build_vertex_stream of the engine, shd_build_index_stream)
    // and the binds (gfx_vertex_stream, gfx_index_stream). The index stream is the engine's
    // record in a buffer of eight words. The vertex stream builder fills the whole record.
    bool (*build_vertex_stream)(struct vertex_stream_t* out, const void* proto, u32 mask, u32 second_mask);
    bool (*build_index_stream)(uintptr_t* out, const void* proto);
    void (*vertex_stream)(void* context, const struct vertex_stream_t* stream);
    void (*index_stream)(void* context, const uintptr_t* stream);
    // Render state between gfx_begin_statechange and gfx_end_statechange.
    void (*vertex_shader)(void* context, c_item_t* program);
    void (*texture_shader)(void* context, c_item_t* program);
    void (*begin_statechange)(void* context);
    void (*end_statechange)(void* context);
    void (*texture)(void* context, i32 unit, c_item_t* texture);
    void (*cull_mode)(void* context, i32 mode);
    void (*blend_func)(void* context, i32 source, i32 destination);
    void (*depth_mask)(void* context, i32 write);
    void (*depth_offset)(void* context, f32 factor, f32 units);
    void (*depth_func)(void* context, i32 function);
    void (*alpha_func)(void* context, i32 function, f32 reference);
    void (*disable)(void* context, i32 capability);
    void (*matrix_load)(void* context, i32 mode, const mat4* matrix);
    void (*matrix_identity)(void* context, i32 mode);
    void (*vertex_const_block)(void* context, i32 reg, i32 count, const f32* values);
    void (*texture_const)(void* context, i32 index, const f32* four);
    void (*color_material)(void* context, i32 on);
    void (*blend_color)(void* context, const f32* rgba);
    void (*light_model_color)(void* context, i32 separate_specular);
    void (*material)(void* context, const void* colour_block);
    void (*texgen)(void* context, i32 unit, i32 coordinate, i32 mode);
    void (*texgen_plane)(void* context, i32 unit, i32 coordinate, i32 kind, const f32* plane);
    // The view: world to eye, the inverse of the placement the engine's camera matrix holds
    // (gfx_camera_matrix is camera frame to world). In the eye's frame the camera looks along -z,
    // +x to its right and +y up; light vectors go through it into that frame, and its inverse (the
    // placement) turns eye-frame reflection vectors back into the world. The identity when the
    // placement cannot be inverted.
    void (*camera_matrix)(mat4* out);
    // gfx_get_camera: the eye position in world space (the placement's translation).
    void (*camera_position)(vec3* out);
    // gfx_view_matrix: what the programs multiply in after the view; the identity, since the
    // projection is the back end's.
    void (*view_matrix)(mat4* out);
    // gfx_alloc_packet: a packet of the descriptor's slots for owner, counted once for the caller;
    // null when the back end has none to give.
    struct r_packet_t* (*alloc_packet)(const struct r_packet_desc_t* desc, void* owner);
};

// The record in use; all null until start-up installs the back end's. Borrowed: the record outlives the module's use.
extern const shader_gfx_hooks_t* shader_gfx;
// Sets the record in use (null restores the empty record).
void shader_gfx_set(const shader_gfx_hooks_t* hooks);
