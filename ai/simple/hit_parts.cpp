/*
 * Reads a struck animal's part mask, bit p standing for part p: legs are counted or picked from
 * it, and the kill zone is ranked by class, then damage.
 */
#include "ai/simple/hit_parts.h"

const char* const hit_part_labels[animal_hit_part_count] = {
    "@@az_nothit@@", "@@az_nothit@@", "LOD",           "@@az_lungs@@", "@@az_nothit@@",
    "@@az_nothit@@", "@@az_nothit@@", "@@az_nothit@@", "@@az_nothit@@", "@@az_nothit@@",
    "@@az_head@@",   "@@az_heart@@",  "@@az_spine@@",  "@@az_head@@",
};

// Species 7, 11, 12 and 13 carry a leg wound without a limp.
bool hit_species_limps(i32 species_index)
{
    return species_index != 7 && species_index != 11 && species_index != 12 && species_index != 13;
}

u32 hit_leg_count(u32 mask)
{
    u32 n = 0;
    // Mask 0x120 holds parts 5 and 8 and gives 2.
    for (i32 p = hit_part_first_leg; p <= hit_part_last_leg; ++p) n += (mask >> p) & 1u;
    return n;
}

i32 hit_last_leg(u32 mask)
{
    for (i32 p = hit_part_last_leg; p >= hit_part_first_leg; --p)
        if (mask & (1u << p)) return p;
    return -1;
}

i32 hit_part_class(const animal_part_coef_t& coef)
{
    // A part both instant and vital counts as instant.
    return coef.instant ? 2 : coef.vital ? 1 : 0;
}

i32 hit_kill_zone(u32 mask, const animal_part_coef_t (&coefs)[animal_hit_part_count],
                  const f32 (&damage)[animal_hit_part_count])
{
    i32 zone = -1;
    for (i32 p = 0; p < animal_hit_part_count; ++p) {
        if (!(mask & (1u << p))) continue;
        if (zone < 0) {
            zone = p;
            continue;
        }
        const i32 c = hit_part_class(coefs[p]);
        const i32 best = hit_part_class(coefs[zone]);
        // Strict comparisons keep the earlier part on a tie; class 1 with damage 2 beats class 0
        // with damage 9.
        if (c > best || (c == best && damage[p] > damage[zone])) zone = p;
    }
    // An empty mask gives the same 0 as part 0 hit alone.
    return zone < 0 ? 0 : zone;
}
