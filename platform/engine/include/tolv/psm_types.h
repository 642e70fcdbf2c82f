// What the model plug-in "lib/psm" shows of a model instance to its callers: the read-only
// description of its parts and bones (psm_get_info answers it), the descriptor flags and the
// callback types. The plug-in owns every record here; callers never write them.
#pragma once

#include "tolv/c_item.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

constexpr u32 psm_part_visible = 0x1;    // psm_part_t::flags: visible at load
constexpr u32 psm_part_collide = 0x2;    // psm_part_t::flags: a collision part of a static model
constexpr u32 psm_part_deformed = 0x40;  // psm_part_t::flags: vertices follow bones (psm_update_gdata)

constexpr i32 psm_no_anim = -1;          // psm_adesc_* answers for a bad descriptor

// One part of a model: a triangle list with one material.
struct psm_part_t {
    char name[32];              // NUL-terminated
    u32 flags;                  // psm_part_visible, psm_part_collide, psm_part_deformed
    u32 matter;                 // matter id of the part's material (0: none)
    i32 material;               // index into psm_t::materials, -1 none
    vec4 bsphere;               // centre (x, y, z) and radius, model frame at rest
    u32 vertex_count;
    u32 index_count;            // three per triangle
    const vec3* corners;        // rest positions, model frame [vertex_count]
    const vec3* normals;        // rest normals [vertex_count]
    const float* uvs;           // two per vertex
    const u16* indices;         // [index_count], each below vertex_count
    vec3* current;              // positions after psm_update_gdata (the rest positions until then)
    vec3* current_normals;      // normals after psm_update_gdata
};

struct psm_bone_info_t {
    char name[32];
    i32 parent;                 // earlier bone, -1 root
};

// A light and a fog callback a model calls when it is drawn: the owner's word comes back.
using psm_light_fn = void (*)(void* user, const vec3* position);
using psm_fog_fn = void (*)(void* user, const vec3* position);

class psm_impl_t;

// The instance's public face. Everything behind impl is the plug-in's.
struct psm_t {
    const char* model_name;     // the .psx path the instance was made from
    u32 variant;                // variant index
    u32 part_count;             // parts of the variant
    const psm_part_t* parts;    // [part_count]
    const u8* part_visible;     // current visibility per part (psm_part_set_visible)
    u32 bone_count;
    const psm_bone_info_t* bones;
    u32 material_count;
    const char* const* materials;   // material paths [material_count]
    u32 anim_count;             // animation files added so far
    psm_impl_t* impl;           // the plug-in's
};
