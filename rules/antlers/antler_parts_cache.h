// The antler parts of one species and gender, read once from the "antler_parts" object of
// "/defs/game.def": the parts of each kind in definition order, the materials of each side and
// how the antlers are scored. The antler server owns the entries; every antler of an entry
// borrows its parts and materials.
#pragma once

#include "module/base/host_alloc.h"
#include "rules/antlers/antler_part.h"
#include "tolv/types.h"

struct c_item_t;
class def_obj_t;

constexpr u32 antler_key_size = 32;          // species and gender keys, with the terminating zero
constexpr u32 antler_score_measured = 0;     // score kinds
constexpr u32 antler_score_simple = 1;
constexpr u32 antler_side_count = 2;         // 0 left, 1 right

class antler_parts_cache_t : public host_allocated_t {
public:
    char species[antler_key_size] = {};            // cut to fit
    char gender[antler_key_size] = {};             // the animal's "type", cut to fit
    u32 part_counts[antler_kind_count] = {};       // beams, simple beams, normal tines, abnormal tines
    antler_part_t** parts[antler_kind_count] = {}; // [part_counts[k]]; owned with their parts
    u32 material_counts[antler_side_count] = {};   // left, right
    c_item_t** materials[antler_side_count] = {};  // [material_counts[s]]; each counted
    u32 score_kind = antler_score_simple;          // antler_score_measured or antler_score_simple

    antler_parts_cache_t(const char* species_key, const char* gender_key);
    antler_parts_cache_t(const antler_parts_cache_t&) = delete;
    antler_parts_cache_t& operator=(const antler_parts_cache_t&) = delete;
    ~antler_parts_cache_t();   // frees the parts, releases the materials

    // Whether the entry is of that species and gender, each compared as cut to the key size.
    bool matches(const char* species_key, const char* gender_key) const;
    u32 part_total() const;
    // The part of a kind at an index, or null beyond the kind's count.
    const antler_part_t* part(u32 kind, u32 index) const;

    // Reads the score kind, the materials and the parts of an "antler_parts" object. A score
    // type other than "measured" or "simple" is reported and scored "simple"; materials given
    // for one side only are not read. False when the host has no memory (reported); the entry
    // is then safe to destroy.
    [[nodiscard]] bool read(const def_obj_t* object);

private:
    void read_score_kind(const def_obj_t* object);
    [[nodiscard]] bool read_materials(const def_obj_t* object);
    [[nodiscard]] bool read_parts(const def_obj_t* list, u32 kind);
};
