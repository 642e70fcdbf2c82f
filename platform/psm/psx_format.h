// The on-disk records of our model (.psx) and animation (.psa) files, shared by the plug-in's
// readers and by the builder in tools/. Little-endian, packed as written; docs/formats/psx.md
// and docs/formats/psa.md describe them.
#pragma once

#include <cstdint>

namespace psx {

constexpr char model_magic[4] = {'P', 'S', 'X', '1'};
constexpr char anim_magic[4] = {'P', 'S', 'A', '1'};
constexpr uint32_t format_version = 1;
constexpr uint32_t name_size = 32;          // names: NUL-padded, at most 31 characters
constexpr uint32_t path_size = 64;          // material paths: NUL-padded, at most 63 characters
constexpr uint32_t max_bones = 128;         // a model or animation with more is refused
constexpr uint32_t max_parts = 256;
constexpr uint32_t max_variants = 64;
constexpr uint32_t max_materials = 256;
constexpr uint32_t max_weights = 4;         // bone influences per vertex

constexpr uint32_t part_visible = 0x1;      // drawn and collided by default
constexpr uint32_t part_collide = 0x2;      // a collision part of a static model
constexpr uint32_t anim_root_motion = 0x1;  // the root bone's translation is the model's motion

#pragma pack(push, 1)
struct model_header_t {
    char     magic[4];          // "PSX1"
    uint32_t version;           // format_version
    uint32_t variant_count;     // [1, max_variants]
    uint32_t bone_count;        // [0, max_bones]
    uint32_t material_count;    // [0, max_materials]
    uint32_t part_count;        // [1, max_parts]
    float    bsphere[4];        // centre x, y, z and radius around every part, model frame
};

struct variant_t {
    char     name[name_size];   // "default", "winter", ...
    uint32_t first_part;        // the variant's parts: part_count parts from first_part
    uint32_t part_count;
};

struct bone_t {
    char     name[name_size];
    int32_t  parent;            // index of an earlier bone, or -1 for a root
    float    position[3];       // rest translation relative to the parent
    float    rotation[4];       // rest rotation relative to the parent (x, y, z, w)
};

struct material_t {
    char     path[path_size];   // the material's resource path
    uint32_t matter;            // matter id for collision and effects
};

struct part_t {
    char     name[name_size];
    uint32_t flags;             // part_visible
    uint32_t material;          // index into the material table, or 0xFFFFFFFF for none
    uint32_t matter;            // matter id used when the part has no material
    int32_t  bone;              // bone that moves the whole part when its vertices name none, -1 none
    float    bsphere[4];        // centre and radius in the model frame at rest
    uint32_t vertex_count;      // [3, 65535]
    uint32_t index_count;       // multiple of 3, every index below vertex_count
};

struct vertex_t {
    float    position[3];       // model frame, rest pose
    float    normal[3];
    float    uv[2];
    uint8_t  bones[max_weights];    // bone indices
    float    weights[max_weights];  // sum 1 for skinned vertices; all 0: the part's bone moves it
};

struct anim_header_t {
    char     magic[4];          // "PSA1"
    uint32_t version;           // format_version
    uint32_t flags;             // anim_root_motion
    uint32_t bone_count;        // tracks [1, max_bones]
    uint32_t frame_count;       // [1, 65535]
    float    frame_rate;        // frames per second (0, 1000]
};

struct key_t {
    float    position[3];       // translation relative to the parent
    float    rotation[4];       // rotation relative to the parent (x, y, z, w)
};
#pragma pack(pop)

static_assert(sizeof(model_header_t) == 40);
static_assert(sizeof(variant_t) == 40);
static_assert(sizeof(bone_t) == 64);
static_assert(sizeof(material_t) == 68);
static_assert(sizeof(part_t) == 72);
static_assert(sizeof(vertex_t) == 52);
static_assert(sizeof(anim_header_t) == 24);
static_assert(sizeof(key_t) == 28);

}  // namespace psx
