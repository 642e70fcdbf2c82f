/*
 * Extends the normal tine's bone reading with the primary anchors, an optional inner bone and the
 * beam's tip.
 */
#include "rules/antlers/antler_beam.h"

antler_beam_t::~antler_beam_t()
{
    free_list(&primary_anchors);
}

bool antler_beam_t::read_bones(psm_t* info)
{
    if (!antler_normal_tine_t::read_bones(info) || !read_list(info, "pr", &primary_anchors)) return false;
    (void)read_bone(info, "inner", &inner);
    if (trunk.count > 0) tip = trunk.matrices[trunk.count - 1];
    return true;
}
