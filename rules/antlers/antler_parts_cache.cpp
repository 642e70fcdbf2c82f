/*
 * Turns one "antler_parts" definition object into an entry holding the parts, side materials and
 * score kind of a species and gender. read() takes the score kind first, then the materials, then
 * the four part lists, and stops at the first step that runs out of memory. Counts and arrays are
 * kept consistent at each step, so the destructor can clean up an entry that was read only in
 * part.
 */
#include "rules/antlers/antler_parts_cache.h"

#include <cstring>
#include <new>

#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "rules/antlers/antler_beam.h"
#include "rules/antlers/antler_simple_beam.h"
#include "tolv/def_obj.h"

namespace {

// Indexed by the antler_kind_* codes, so the order must follow them; new_part() relies on the same
// codes.
constexpr const char* kind_keys[antler_kind_count] = {"beams", "simple_beams", "normal_tynes", "abnormal_tynes"};
constexpr const char* side_keys[antler_side_count] = {"materials.left", "materials.right"};

// A new part of the kind, or null when the host has no memory.
antler_part_t* new_part(u32 kind)
{
    switch (kind) {
    case antler_kind_beam: return new antler_beam_t();
    case antler_kind_simple_beam: return new antler_simple_beam_t();
    case antler_kind_normal_tine: return new antler_normal_tine_t();
    default: return new antler_abnormal_tine_t();
    }
}

// The values of a multi-valued "material" key: indices 0, 1, 2, ... until one is missing.
u32 material_value_count(const def_obj_t* side)
{
    // A null side gives 0, and a gap ends the count: values at 0, 1 and 3 count as 2.
    u32 n = 0;
    while (side && side->get_value("material", static_cast<i32>(n))) ++n;
    return n;
}

}  // namespace

antler_parts_cache_t::antler_parts_cache_t(const char* species_key, const char* gender_key)
{
    strncpy_term(species, species_key, sizeof species);
    strncpy_term(gender, gender_key, sizeof gender);
}

antler_parts_cache_t::~antler_parts_cache_t()
{
    // part_counts goes up with each part stored, so after a failed read this visits just the parts
    // that were made.
    for (u32 k = 0; k < antler_kind_count; ++k) {
        for (u32 i = 0; parts[k] && i < part_counts[k]; ++i) delete parts[k][i];
        if (parts[k]) host->mem_sys_free(parts[k]);
    }
    for (u32 s = 0; s < antler_side_count; ++s) {
        // The array starts zeroed, and a null slot holds no reference to release.
        for (u32 i = 0; materials[s] && i < material_counts[s]; ++i)
            if (materials[s][i]) host->ci_dec_refs(materials[s][i]);
        if (materials[s]) host->mem_sys_free(materials[s]);
    }
}

bool antler_parts_cache_t::matches(const char* species_key, const char* gender_key) const
{
    // The arguments are cut exactly as the constructor cut the stored keys. Without this a
    // 40-character key, stored as its first 31 characters, would never match its own entry and
    // would be read again on each request.
    char cut_species[antler_key_size];
    char cut_gender[antler_key_size];
    strncpy_term(cut_species, species_key, sizeof cut_species);
    strncpy_term(cut_gender, gender_key, sizeof cut_gender);
    return std::strcmp(species, cut_species) == 0 && std::strcmp(gender, cut_gender) == 0;
}

u32 antler_parts_cache_t::part_total() const
{
    u32 total = 0;
    for (u32 count : part_counts) total += count;
    return total;
}

const antler_part_t* antler_parts_cache_t::part(u32 kind, u32 index) const
{
    // The kind is tested first because it indexes part_counts. A kind without parts has count 0,
    // so its null array is never reached.
    return kind < antler_kind_count && index < part_counts[kind] ? parts[kind][index] : nullptr;
}

bool antler_parts_cache_t::read(const def_obj_t* object)
{
    read_score_kind(object);
    if (!read_materials(object)) return false;
    for (u32 k = 0; k < antler_kind_count; ++k)
        if (!read_parts(object->find(kind_keys[k]), k)) return false;
    return true;
}

void antler_parts_cache_t::read_score_kind(const def_obj_t* object)
{
    // A missing key takes the default and so passes without the message below.
    const char* type = object->get_dvalue("score_type", "simple");
    if (std::strcmp(type, "measured") == 0) {
        score_kind = antler_score_measured;
        return;
    }
    score_kind = antler_score_simple;
    if (std::strcmp(type, "simple") != 0)
        host->error("[antler_server_t] unknown score_type \"%s\" of species \"%s\" gender \"%s\": scored \"simple\"",
                    type, species, gender);
}

bool antler_parts_cache_t::read_materials(const def_obj_t* object)
{
    u32 counts[antler_side_count];
    // Both sides are counted before anything is allocated, so the early return leaves the counts
    // at 0 and the arrays null, which the destructor skips.
    for (u32 s = 0; s < antler_side_count; ++s) counts[s] = material_value_count(object->find(side_keys[s]));
    if (counts[0] == 0 || counts[1] == 0) return true;   // one side alone gives no materials
    for (u32 s = 0; s < antler_side_count; ++s) {
        const def_obj_t* side = object->find(side_keys[s]);
        materials[s] = static_cast<c_item_t**>(host->mem_sys_calloc(counts[s], sizeof(c_item_t*)));
        if (!materials[s]) {
            host->error("[antler_server_t] no memory for the materials of species \"%s\" gender \"%s\"", species, gender);
            return false;
        }
        // Set before the slots are filled: the destructor then covers the whole array.
        material_counts[s] = counts[s];
        for (u32 i = 0; i < counts[s]; ++i)
            materials[s][i] = host->mm_precache(side->get_value("material", static_cast<i32>(i)));
    }
    return true;
}

bool antler_parts_cache_t::read_parts(const def_obj_t* list, u32 kind)
{
    // A kind the definition leaves out arrives as a null list and counts as empty, which is no
    // failure.
    const i32 count = list ? list->count() : 0;
    if (count <= 0) return true;
    parts[kind] = static_cast<antler_part_t**>(host->mem_sys_calloc(static_cast<size_t>(count), sizeof(antler_part_t*)));
    if (!parts[kind]) {
        host->error("[antler_server_t] no memory for the %s of species \"%s\" gender \"%s\"", kind_keys[kind], species, gender);
        return false;
    }
    for (i32 i = 0; i < count; ++i) {
        const def_obj_t* child = list->get(i);
        antler_part_t* part = new_part(kind);
        if (!part) {
            host->error("[antler_server_t] no memory for a part of species \"%s\" gender \"%s\"", species, gender);
            return false;
        }
        // The entry owns the part from here on, before open() can fail. Returning false below
        // therefore leaks nothing, as the destructor deletes the part along with the earlier ones.
        parts[kind][part_counts[kind]++] = part;
        // The kind passed to new_part() makes this cast valid; other kinds have no score range.
        if (kind == antler_kind_simple_beam)
            static_cast<antler_simple_beam_t*>(part)->set_range(child->get_value("score_range"));
        if (!part->open(child->get_dvalue("model", ""))) return false;
    }
    return true;
}
