// One generated antler: a flat display list of nodes that places part models (a main beam and
// the tines on it, or one simple beam) relative to each other. The list is built once from a
// seeded draw, so the same description always gives the same antler; it is drawn every frame by
// its owner and walked once more when the antler is measured. Only the antler server makes
// antlers; the caller that asked for one owns it.
#pragma once

#include "module/base/host_alloc.h"
#include "tolv/data_cache.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;
class antler_beam_t;
class antler_node_t;
class antler_part_t;
class antler_parts_cache_t;
class antler_simple_beam_t;
class def_obj_t;
class game_world_t;
class randomizer_t;

constexpr size_t antler_block_size = 4096;      // bytes of a block of the antler's node allocator
constexpr u32 antler_initial_nodes = 16;        // room of the node list at first; doubled when full

class antler_t : public data_cache_t, public host_allocated_t {
public:
    const antler_node_t** nodes = nullptr;        // the display list in drawing order [node_capacity];
                                                  //   owned, host memory; the nodes live in the
                                                  //   block allocator or are shared markers
    u32 node_capacity = 0;
    u32 node_count = 0;
    const antler_beam_t* main_beam = nullptr;     // the chosen beam (measured species); borrowed from the entry
    const antler_simple_beam_t* simple_beam = nullptr;   // the chosen simple beam (simple species); borrowed
    u32 abnormal_tine_count = 0;                  // abnormal tines placed
    u32 normal_tine_count = 0;                    // normal tines placed
    u32 seed;                                     // of the description
    u32 side;                                     // 0 left, 1 right: whose materials are drawn from
    u32 simple = 0;                               // 1 when the entry is scored "simple"
    f32 typicality;                               // probability that an optional tine grows
    f32 atypicality;                              // probability that an abnormal anchor carries a tine
    c_item_t* material = nullptr;                 // every part's material; borrowed from the entry;
                                                  //   null when the side has no materials
    u32 main_beam_index;                          // of the description, below its kind's count
    vec3 scale;                                   // of the description
    vec3 rotation;                                // of the description, degrees
    const antler_parts_cache_t* entry;            // the parts; borrowed, the server outlives its antlers

    // An empty antler of the description; build() fills its list.
    antler_t(u32 side_index, u32 seed_value, u32 beam_index, f32 typical, f32 atypical, const vec3& scale_factors,
             const vec3& rotation_angles, const antler_parts_cache_t* parts);
    antler_t(const antler_t&) = delete;
    antler_t& operator=(const antler_t&) = delete;
    ~antler_t();   // frees the list; the block allocator takes the nodes with it

    // Draws every node in list order at the current graphics transform (the owner sets it to the
    // attachment point first); the transform is as it was afterwards.
    void draw(game_world_t* world) const;
    // Writes "seed", "main_beam_index", "typicality", "atypicality", "scale", "rotation" and
    // "score_type"; false when a key cannot be stored (reported by the object).
    bool write_description(def_obj_t* out) const;

    // Draws the list from the seed: the root transform, the beam, its primary tines, its
    // optional tines and abnormal tines, then the material. The main beam index must be below its
    // kind's count. False when the host has no memory (reported); the antler is then safe to destroy.
    [[nodiscard]] bool build();

private:
    [[nodiscard]] bool append(const antler_node_t* node);
    [[nodiscard]] bool append_transform(const mat4& matrix);
    [[nodiscard]] bool append_part(const antler_part_t* part);
    // A normal tine at an anchor of the beam, with its abnormal tines.
    [[nodiscard]] bool grow_tine(randomizer_t* rng, const mat4& anchor);
    // Tries every abnormal anchor of a normal tine or the beam.
    [[nodiscard]] bool abnormal_pass(randomizer_t* rng, const antler_part_t* part);
};
