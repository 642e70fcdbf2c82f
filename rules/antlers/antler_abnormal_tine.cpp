/*
 * Reads a tine's trunk bones and measures the tine along the line through their origins.
 */
#include "rules/antlers/antler_abnormal_tine.h"

antler_abnormal_tine_t::~antler_abnormal_tine_t()
{
    free_list(&trunk);
}

bool antler_abnormal_tine_t::read_bones(psm_t* info)
{
    return read_list(info, "trunk", &trunk);
}

f32 antler_abnormal_tine_t::length_under(const mat4& frame) const
{
    // One bone spans no distance. Origins at 0, 3 and 5 on a line add up to 5 units before the
    // conversion to inches.
    if (trunk.count < 2) return 0.0f;
    const vec3 origin;
    vec3 previous;
    f32 length = 0.0f;
    for (u32 i = 0; i < trunk.count; ++i) {
        mat4 carried;
        mult_matrix_matrix_no(&trunk.matrices[i], &frame, &carried);
        vec3 point;
        _mult_point_matrix_fast(&carried, &origin, sizeof(vec3), &point, sizeof(vec3), 1);
        if (i > 0) length += (point - previous).length();
        previous = point;
    }
    return length * antler_inches_per_unit;
}
