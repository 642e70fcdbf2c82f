/*
 * Fills two anchor lists on top of the inherited trunk bones, and frees them with the tine.
 */
#include "rules/antlers/antler_normal_tine.h"

antler_normal_tine_t::~antler_normal_tine_t()
{
    free_list(&abnormal_anchors);
    free_list(&normal_anchors);
}

bool antler_normal_tine_t::read_bones(psm_t* info)
{
    return antler_abnormal_tine_t::read_bones(info) && read_list(info, "ab", &abnormal_anchors) &&
           read_list(info, "nr", &normal_anchors);
}
