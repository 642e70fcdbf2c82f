// A model read from a .psx file: variants, bones with their rest transforms, materials and parts
// with their vertices and indices, copied out of the file and checked. Shared by every instance
// of the same model item (psx_model_cache_t counts them).
#pragma once

#include <cstddef>

#include "platform/psm/psm_pose_cache.h"
#include "platform/psm/psx_format.h"
#include "tolv/psm_types.h"
#include "tolv/vmath.h"

constexpr u32 psx_bone_words = psx::max_bones / 32;   // words of a set of bones, one bit a bone

// Four floats in one vector register (SSE on x86-64, NEON on ARM).
typedef float psx_lanes_t __attribute__((vector_size(16)));

// Four vertices in a row of a part that one bone moves, each by a single weight, laid out for
// skinning them together: lane i holds vertex first + i, each component in a vector of its own.
struct psx_skin_quad_t {
    psx_lanes_t cx, cy, cz;     // rest positions
    psx_lanes_t nx, ny, nz;     // rest normals
    psx_lanes_t weight;         // each vertex's one weight, also the total it is divided by
    u16 first;                  // the first of the four vertices
    u8 bone;                    // the bone moving all four
    u8 divide;                  // a weight is not 1: the positions are divided by the weights
};

struct psx_part_data_t {
    psm_part_t info;            // what psm_get_info shows (each instance copies it with its own current arrays)
    i32 bone;                   // bone moving the whole part, -1 none
    u8* bone_ids;               // four per vertex; owned block
    float* weights;             // four per vertex
    u32 bones_used[psx_bone_words];   // the bones whose skin matrices the part's skinned vertices
                                      //   read: those of its weights, and its own bone when a
                                      //   vertex has no weight
    psx_skin_quad_t* quads;     // the vertices skinned four at a time, in vertex order; same block
    u32 quad_count;
    u16* singles;               // the other vertices, skinned one by one [single_count]; same block
    u32 single_count;
};

class psx_model_t {
public:
    u32 variant_count = 0;
    psx::variant_t* variants = nullptr;       // [variant_count]
    u32 bone_count = 0;
    psm_bone_info_t* bones = nullptr;         // [bone_count]
    vec3* rest_position = nullptr;            // per bone, relative to the parent
    quat_t* rest_rotation = nullptr;          // per bone, relative to the parent
    mat4* inverse_bind = nullptr;             // per bone: model frame -> bone frame at rest
    u32 material_count = 0;
    char** materials = nullptr;               // paths [material_count]
    u32* material_matter = nullptr;
    u32 part_count = 0;
    psx_part_data_t* parts = nullptr;         // [part_count]
    vec4 bsphere;                             // around the whole model
    void* block = nullptr;                    // one owned allocation for every array above
    psm_pose_cache_t poses;                   // the poses its instances blended lately

    psx_model_t() = default;
    ~psx_model_t();
    psx_model_t(const psx_model_t&) = delete;
    psx_model_t& operator=(const psx_model_t&) = delete;

    // Reads a whole .psx file. On a damaged file reports "[psx] <name>: <why>" through the host
    // and returns false; the model stays empty.
    [[nodiscard]] bool read(const void* bytes, size_t size, const char* name);
    // Variant index of a name, -1 when none has it.
    i32 find_variant(const char* name) const;
};
