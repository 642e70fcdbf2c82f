// A stand-in for a rendering path's shader, for tests that read a queue's draws from the call
// log: it loads the prototype's world matrix and draws the counts the prototype answers, what a
// path's shader does after setting its state and streams. Queues draw a prototype only through
// a shader, with a material: counting_shader_setup registers the stand-in under the instances'
// shader name and sets up path 3; counting_material gives the prototypes an item to draw with.
#pragma once

#include "tolv/engine.h"
#include "tolv/render_queue.h"

inline bool counting_shader_draw(i32, void* context, void* proto, u32)
{
    const auto* p = static_cast<const r_proto_t*>(proto);
    auto* fb = static_cast<gfx_fbuffer_t*>(context);
    if (p->world) tolv_host()->gfx_matrix_load(fb, gfx_matrix_world, p->world);
    tolv_host()->gfx_draw(fb, p->vertices, p->indices);
    return true;
}

// Registers the stand-in as shader name (a literal: the registry keeps the pointer); false when
// refused (a shader of that name is registered).
inline bool counting_shader_register(const char* name)
{
    const r_shader_t shader = {name, "draws the counts", nullptr, nullptr, nullptr, &counting_shader_draw};
    return gfx_shader_register(&shader);
}

// Registers the stand-in as shader name and sets up path 3 for fb; false when either is refused.
// gfx_shutdown_shaders(3, fb) and gfx_shader_clear() undo it.
inline bool counting_shader_setup(const char* name, gfx_fbuffer_t* fb)
{
    return counting_shader_register(name) && gfx_init_shaders(3, fb);
}

// An anonymous item standing for a material; the caller owns its one reference.
inline c_item_t* counting_material()
{
    static u32 data = 0;
    return tolv_host()->mm_sys_get_new_anitem(nullptr, &data);
}
