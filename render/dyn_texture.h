// Dynamic textures: textures whose pixels the module rewrites while the game runs, and the list
// that the lifetime process updates once a frame.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;

class dyn_texture_t {
public:
    virtual ~dyn_texture_t() = default;
    // Rewrites the pixels for the absolute time in seconds (or has them rewritten for that time
    // before the texture is next drawn: see drawing).
    virtual void update(f32 time) = 0;
    // The texture object is about to be bound for drawing: a texture that puts off writing its
    // pixels until they are seen writes them now when the object is its own. The base does nothing.
    virtual void drawing(const c_item_t* texture_object) { (void)texture_object; }
    // Sets a numeric parameter; the base ignores it.
    virtual void set_param(u32 id, f32 value) { (void)id; (void)value; }
    // Sets a vector parameter; the base ignores it.
    virtual void set_vec_param(u32 id, const vec3* value) { (void)id; (void)value; }
};

constexpr i32 dyn_texture_max = 16;   // textures the list holds

// Appends a texture (borrowed: its owner removes it before destroying it). A 17th texture, or a
// null one, is refused with "[dyn_texture] ..." and false.
[[nodiscard]] bool dyn_texture_add(dyn_texture_t* texture);
// Removes the first entry equal to the texture: the last entry moves into its place. A texture
// not listed changes nothing.
void dyn_texture_remove(dyn_texture_t* texture);
// Calls update(time) of every listed texture in list order.
void dyn_texture_update_all(f32 time);
// Calls drawing(texture_object) of every listed texture: the shader passes call it before they
// bind a texture object.
void dyn_texture_drawing(const c_item_t* texture_object);
// Number of listed textures.
i32 dyn_texture_count();
