// What the shader library, the procedural textures and the particles need of the engine's render
// objects, as one hook record that start-up fills from the render back end. Each hook may be
// null: the caller then skips that step (the texture still computes its pixels, a particle
// system still builds its vertices).
#pragma once

#include "tolv/c_item.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

struct shader_gfx_hooks_t {
    // Creates the texture object named name from the engine's 25-word descriptor and makes image
    // its pixel image (the texture takes its own reference to image). One reference for the caller.
    c_item_t* (*texobj_create)(const char* name, const u32* descriptor, c_item_t* image);
    // The engine's world matrix times its camera matrix (gfx_world_matrix, gfx_camera_matrix).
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
};

// The hooks in use; all null until start-up sets them. Borrowed: the record outlives the module's use.
extern const shader_gfx_hooks_t* shader_gfx;
// Sets the hooks (null restores the empty record).
void shader_gfx_set(const shader_gfx_hooks_t* hooks);
