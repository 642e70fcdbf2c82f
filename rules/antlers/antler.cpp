/*
 * Generates an antler as a flat list of transform, part and marker nodes, then replays that list
 * to draw it. build seeds a local generator and places the root transform and the beam; for a
 * measured entry grow_tine and abnormal_pass then add the tines. Each tine sits between a push and
 * a pop marker, so its anchor transform does not reach the next one. Nodes enter the list through
 * append, whose failure travels up through the callers and ends build with false. The generator is
 * shared by all steps, so the order of the draws is part of the result.
 */
#include "rules/antlers/antler.h"

#include <new>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "rules/antlers/antler_beam.h"
#include "rules/antlers/antler_marker_node.h"
#include "rules/antlers/antler_part_node.h"
#include "rules/antlers/antler_parts_cache.h"
#include "rules/antlers/antler_simple_beam.h"
#include "rules/antlers/antler_transform_node.h"
#include "tolv/def_obj.h"
#include "tolv/gfx_view.h"
#include "tolv/material.h"
#include "tolv/randomizer.h"
#include "tolv/render_queue.h"

namespace {

// A choice among n items: no draw for none (false), else one draw r and the index r x (n - 1),
// truncated. The order of draws is what a stored seed reproduces.
bool choose(randomizer_t* rng, u32 n, u32* index)
{
    if (n == 0) return false;
    // A single item still costs a draw although its index is 0 whatever r is.
    const f32 r = rng->rand();
    const u32 picked = static_cast<u32>(r * static_cast<f32>(n - 1));
    *index = picked < n ? picked : n - 1;
    return true;
}

// A chance test: one draw, success below the probability.
bool chance(randomizer_t* rng, f32 probability)
{
    return rng->rand() < probability;
}

// The shader instance a material names, or null while it does not load or names none.
const r_shader_inst_t* material_instance(c_item_t* material)
{
    const auto* m = material ? static_cast<const material_t*>(cache_item_lock(material)) : nullptr;
    const r_shader_inst_t* inst = m ? gfx_shader_inst_find(m->shader) : nullptr;
    if (m) cache_item_unlock(material);
    return inst;
}

}  // namespace

antler_t::antler_t(u32 side_index, u32 seed_value, u32 beam_index, f32 typical, f32 atypical, const vec3& scale_factors,
                   const vec3& rotation_angles, const antler_parts_cache_t* parts)
    : data_cache_t(antler_block_size), seed(seed_value), side(side_index), typicality(typical), atypicality(atypical),
      main_beam_index(beam_index), scale(scale_factors), rotation(rotation_angles), entry(parts)
{
}

antler_t::~antler_t()
{
    if (nodes) host->mem_sys_free(nodes);
}

// A null node stands for a failed allocation, which lets the helpers below pass their result
// straight in. The list grows 16, 32, 64 and so on; when it cannot grow, nodes and node_capacity
// keep their old values and the destructor still frees the old array.
bool antler_t::append(const antler_node_t* node)
{
    if (!node) return false;   // the block allocator reported it
    if (node_count == node_capacity) {
        const u32 grown = node_capacity ? node_capacity * 2 : antler_initial_nodes;
        void* block = host->mem_sys_realloc(nodes, grown * sizeof(antler_node_t*));
        if (!block) {
            host->error("[antler_t] no memory for %u nodes", grown);
            return false;
        }
        nodes = static_cast<const antler_node_t**>(block);
        node_capacity = grown;
    }
    nodes[node_count++] = node;
    return true;
}

bool antler_t::append_transform(const mat4& matrix)
{
    void* place = alloc(sizeof(antler_transform_node_t));
    return append(place ? new (place) antler_transform_node_t(matrix) : nullptr);
}

bool antler_t::append_part(const antler_part_t* part)
{
    void* place = alloc(sizeof(antler_part_node_t));
    return append(place ? new (place) antler_part_node_t(part) : nullptr);
}

bool antler_t::build()
{
    randomizer_t rng;
    rng.seed(seed);
    mat4 root = mat4::identity();
    matrix_scale_left(&root, scale);
    matrix_rotate_left(&root, rotation);
    if (!append_transform(root)) return false;
    simple = entry->score_kind == antler_score_simple ? 1 : 0;
    if (simple) {
        // The cast relies on the entry returning a part of the requested kind. A simple antler
        // gets no tines, so its only possible draw is the one for the material.
        simple_beam = static_cast<const antler_simple_beam_t*>(entry->part(antler_kind_simple_beam, main_beam_index));
        if (!append_part(simple_beam)) return false;
    } else {
        main_beam = static_cast<const antler_beam_t*>(entry->part(antler_kind_beam, main_beam_index));
        if (!append_part(main_beam)) return false;
        for (u32 i = 0; i < main_beam->primary_anchors.count; ++i)
            if (!grow_tine(&rng, main_beam->primary_anchors.matrices[i])) return false;
        for (u32 i = 0; i < main_beam->normal_anchors.count; ++i) {
            // The chance is drawn for each optional anchor, even when no tine grows.
            if (chance(&rng, typicality) && !grow_tine(&rng, main_beam->normal_anchors.matrices[i])) return false;
            // Inside the loop the beam's abnormal anchors are tried once per normal anchor: 3
            // normal and 2 abnormal anchors make 6 chance draws here. Moving the call would shift
            // the later draws of a stored seed.
            if (!abnormal_pass(&rng, main_beam)) return false;
        }
    }
    u32 index = 0;
    // Drawn last, so the number of materials has no influence on which tines grow. Without a
    // material the build still succeeds.
    if (side < antler_side_count && choose(&rng, entry->material_counts[side], &index))
        material = entry->materials[side][index];
    return true;
}

// The tine's abnormal pass runs before the pop, so its abnormal anchors are placed relative to
// this tine and not to the beam.
bool antler_t::grow_tine(randomizer_t* rng, const mat4& anchor)
{
    u32 index = 0;
    if (!choose(rng, entry->part_counts[antler_kind_normal_tine], &index)) return true;   // no tines listed
    const antler_part_t* tine = entry->part(antler_kind_normal_tine, index);
    if (!append(&antler_marker_node_t::push_marker) || !append_transform(anchor) || !append_part(tine) ||
        !abnormal_pass(rng, tine) || !append(&antler_marker_node_t::pop_marker))
        return false;
    ++normal_tine_count;
    return true;
}

bool antler_t::abnormal_pass(randomizer_t* rng, const antler_part_t* part)
{
    // Holds for a normal tine and for the beam, which derives from it; an abnormal tine must not
    // be passed.
    const auto* bearer = static_cast<const antler_normal_tine_t*>(part);
    for (u32 i = 0; i < bearer->abnormal_anchors.count; ++i) {
        u32 index = 0;
        // The order of the two tests matters: a failed chance costs one draw, a success costs a
        // second one for the choice.
        if (!chance(rng, atypicality) || !choose(rng, entry->part_counts[antler_kind_abnormal_tine], &index)) continue;
        if (!append(&antler_marker_node_t::push_marker) || !append_transform(bearer->abnormal_anchors.matrices[i]) ||
            !append_part(entry->part(antler_kind_abnormal_tine, index)) || !append(&antler_marker_node_t::pop_marker))
            return false;
        ++abnormal_tine_count;
    }
    return true;
}

void antler_t::draw(game_world_t* world) const
{
    // The root transform carries the current matrix itself: the antler keeps the owner's
    // matrix around its list, so that what the owner draws next is not scaled with it.
    const mat4 none = mat4::identity();
    if (!gfx_push_mult(&none.m[0][0], &none.m[0][0])) return;   // a full stack, reported
    // Looked up once per draw and handed to every node; it may be null.
    const r_shader_inst_t* inst = material_instance(material);
    for (u32 i = 0; i < node_count; ++i) nodes[i]->draw(world, inst);
    (void)gfx_pop();
}

bool antler_t::write_description(def_obj_t* out) const
{
    if (!out) return false;
    // Stops at the first key that fails, leaving the earlier ones written. The seed is stored as
    // signed, so 0xFFFFFFFF is written as -1.
    return out->set_int("seed", static_cast<i32>(seed)) && out->set_int("main_beam_index", static_cast<i32>(main_beam_index)) &&
           out->set_real("typicality", typicality) && out->set_real("atypicality", atypicality) &&
           out->set_point("scale", &scale.x) && out->set_point("rotation", &rotation.x) &&
           out->set_value("score_type", simple ? "simple" : "measured");
}
