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
    c_item_t* cube;         // the texture the path maps after its programs (normalisation cube,
                            //   attenuation texture), else null
    u32 extra_flags;        // dispatch's extra flag bits
    u8 capability;          // "glass": the byte init read with gfx_query 3
};

bool zfill_pass(const shader_pass_args_t& a);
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

// Paths whose fragment programs take the fog colour as a texture constant.
bool shader_fog_constant_path(i32 path);
