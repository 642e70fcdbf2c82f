/*
 * Fills one antler's score record and writes it out as definition keys. measure sizes one buffer
 * from the antler's tine counts, then hands every display-list node the same walker and this
 * record. add_part files a length by its kind and keeps the running totals, and write copies the
 * finished values into an object, so it belongs after measure.
 */
#include "rules/antlers/antler_side_score.h"

#include "module/base/host_table.h"
#include "rules/antlers/antler.h"
#include "rules/antlers/antler_beam.h"
#include "rules/antlers/antler_node.h"
#include "rules/antlers/antler_walker.h"
#include "tolv/def_obj.h"

antler_side_score_t::~antler_side_score_t()
{
    // Both pointers share one allocation, so only its start may be freed: typical_lengths when
    // there are normal tines, otherwise atypical_lengths.
    if (typical_lengths) host->mem_sys_free(typical_lengths);
    else if (atypical_lengths) host->mem_sys_free(atypical_lengths);
}

bool antler_side_score_t::measure(const antler_t* antler, const mat4& root)
{
    const u32 lengths = antler->normal_tine_count + antler->abnormal_tine_count;
    if (lengths > 0) {
        auto* buffer = static_cast<f32*>(host->mem_sys_calloc(lengths, sizeof(f32)));
        if (!buffer) {
            host->error("[antler_side_score_t] no memory for %u tine lengths", lengths);
            return false;
        }
        typical_count = antler->normal_tine_count;
        atypical_count = antler->abnormal_tine_count;
        typical_lengths = typical_count ? buffer : nullptr;
        // With 4 normal and 2 abnormal tines the buffer holds 6 floats, and the abnormal ones
        // start at index 4.
        atypical_lengths = atypical_count ? buffer + typical_count : nullptr;
    }
    antler_walker_t walker(root);
    for (u32 i = 0; i < antler->node_count; ++i) antler->nodes[i]->measure(&walker, this);
    const vec3 origin;
    mat4 carried;
    mult_matrix_matrix_no(&antler->main_beam->tip, &root, &carried);
    tip_point = mult_point(carried, origin);
    mult_matrix_matrix_no(&antler->main_beam->inner, &root, &carried);
    inner_point = mult_point(carried, origin);
    return true;
}

void antler_side_score_t::add_part(u32 kind, f32 length)
{
    switch (kind) {
    case antler_kind_beam:
        beam_length += length;
        break;
    case antler_kind_normal_tine:
        // The bound guards the buffer only: a tine beyond the count is not listed, yet its length
        // still enters both totals.
        if (typical_next < typical_count) typical_lengths[typical_next++] = length;
        typical_total += length;
        break;
    case antler_kind_abnormal_tine:
        if (atypical_next < atypical_count) atypical_lengths[atypical_next++] = length;
        atypical_total += length;
        break;
    default:
        return;   // a simple beam adds nothing
    }
    all_total += length;
}

void antler_side_score_t::write(def_obj_t* side) const
{
    (void)side->set_real("beam_length", beam_length);
    (void)side->set_int("typical_tynes_count", static_cast<i32>(typical_count));
    // The index passed last keeps the lengths apart under their one shared key.
    for (u32 i = 0; i < typical_count; ++i) (void)side->set_real("typical_tyne_length", typical_lengths[i], static_cast<i32>(i));
    (void)side->set_int("atypical_tynes_count", static_cast<i32>(atypical_count));
    for (u32 i = 0; i < atypical_count; ++i)
        (void)side->set_real("atypical_tyne_length", atypical_lengths[i], static_cast<i32>(i));
    (void)side->set_real("typical_total", typical_total);
    (void)side->set_real("atypical_total", atypical_total);
    (void)side->set_real("all_total", all_total);
    (void)side->set_real("simple_score", simple_score);
}
