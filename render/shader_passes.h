// The draw routines of the shaders: one pass binds the programs, builds the streams, sets the
// render state from the material and draws the prototype's list.
#pragma once

#include "tolv/c_item.h"
#include "tolv/types.h"

struct shader_pass_args_t {
    i32 path;               // rendering path
    void* context;          // render context; borrowed
    const void* proto;      // render prototype; borrowed
    c_item_t* vp;           // vertex program, null on fixed-function paths
    c_item_t* vp_alt;       // "lit": the texgen vertex program
    c_item_t* fp;           // fragment part
    c_item_t* fp2;          // fragment part of a second pass, else null
    c_item_t* cube;         // the texture the path maps after its programs (normalisation cube,
                            //   attenuation texture), else null
    u32 extra_flags;        // dispatch's extra flag bits
    u8 capability;          // "glass": the byte init read with gfx_query 3
};

bool zfill_pass(const shader_pass_args_t& a);
// The unlit and lit passes lay a prototype's light map, when it carries one, over the material's
// texture: texture unit 1, read with the second texture coordinates (fibre 9).
bool unlit_pass(const shader_pass_args_t& a);
bool blob_pass(const shader_pass_args_t& a);
bool lit_pass(const shader_pass_args_t& a);
bool normal_map_pass(const shader_pass_args_t& a);
bool ui_pass(const shader_pass_args_t& a);
bool ui_masked_pass(const shader_pass_args_t& a);
bool translucent_pass(const shader_pass_args_t& a);
bool two_pass_translucent(const shader_pass_args_t& a);
bool lit_translucent_pass(const shader_pass_args_t& a);
bool glass_pass(const shader_pass_args_t& a);
// Unlit (lit false) and lit attenuated passes; path 1 draws nothing.
bool attenuated_pass(const shader_pass_args_t& a, bool lit);
bool offset_map_pass(const shader_pass_args_t& a);
// The transition normal- and offset-map passes: material textures 0-4 at units 0-4, the cube
// (when mapped) at unit 5; with a.fp2 set the normal map draws its two-pass form.
bool transition_normal_map_pass(const shader_pass_args_t& a);
bool transition_offset_map_pass(const shader_pass_args_t& a);
// "water_reflective": the plain pass on paths 1, 3 and 6, the reflective pass elsewhere.
bool water_pass(const shader_pass_args_t& a);
// "lit_shiny_gloss_alpha": two passes on path 3 (a.fp then a.fp2), one elsewhere.
bool gloss_pass(const shader_pass_args_t& a);

// The variant "lit_transition" draws on a path, chosen at init from the card's capabilities.
enum class transition_mode_t : u8 {
    lit_only,        // path 1 with one texture unit: the lit file alone
    two_pass,        // a.fp then a.fp2, each with its mapping table (paths 1, 3, 6)
    three_texture,   // one programmable pass with the three-texture table (path 3 modes 1, 3; path 7)
    four_unit,       // one pass with the four-unit table (path 3, four units)
    programmable,    // one pass with the engine's streams
};
transition_mode_t transition_mode(i32 path, i32 texture_units, bool combiner, bool nv_combiner);
bool transition_pass(const shader_pass_args_t& a, transition_mode_t mode);

// The slider draw of the shader instances: the caller has built the streams and locked the
// material; offset scrolls the texture, flags are ORed into the material's. Draws with the
// "unlit_translucent_slider" files init mapped for the path.
bool unlit_translucent_slider_draw(i32 path, void* context, const void* proto, const void* material,
                                   const struct vertex_stream_t* vertices, const uintptr_t* indices,
                                   const f32* offset, u32 flags);

constexpr u32 slider_two_sided = 0x1;   // the slider's "two_sided" flag bit

// Draws a render prototype through the slider shader with its texture moved by offset (four
// floats): locks its material and the prototype, builds its streams through the back end record
// and draws. False when the prototype has no material or its streams cannot be built.
bool slider_draw_proto(void* context, void* proto, const f32* offset, u32 flags);

// Paths whose fragment programs take the fog colour as a texture constant.
bool shader_fog_constant_path(i32 path);
