// The hit parts of an animal as the hit code sees them: the kill-zone label of each part, the
// leg parts that make an animal limp, the species that never limp, and the part classes that
// decide the kill zone. The parts' names and coefficients come with the animal's body.
#pragma once

#include "ai/body/animal.h"
#include "tolv/types.h"

// Hit-part indices the hit code names.
constexpr i32 hit_part_body = 0;
constexpr i32 hit_part_head = 1;
constexpr i32 hit_part_lod = 2;             // the whole-body part; never tested for contacts
constexpr i32 hit_part_first_leg = 5;       // "c_lf_leg"; the four legs follow in order
constexpr i32 hit_part_last_leg = 8;        // "c_rr_leg"
constexpr i32 hit_part_spine = 12;
constexpr i32 hit_part_brain = 13;

// Manners the hit code plays: the hit flinch and the first limp (one per leg, in leg order).
constexpr i32 hit_manner_flinch = 44;
constexpr i32 hit_manner_first_limp = 60;
constexpr i32 hit_channel_transient = 2;
constexpr i32 hit_channel_wound = 3;
constexpr i32 hit_processor_injury = 7;     // while it runs the flinch is not played

// The label the trophy record keeps for a kill zone, by hit part.
extern const char* const hit_part_labels[animal_hit_part_count];

// Whether hits on the legs of a species (its "index") leave it limping or crippled.
bool hit_species_limps(i32 species_index);
// The leg parts among a part mask.
u32 hit_leg_count(u32 mask);
// The last leg part of a mask in index order, -1 without one.
i32 hit_last_leg(u32 mask);
// The class of a part for the kill zone: 2 instant, 1 vital, 0 other.
i32 hit_part_class(const animal_part_coef_t& coef);
// The kill zone among the parts of mask: the highest class present, within it the part with
// the most damage, the lower index on a tie; 0 for an empty mask.
i32 hit_kill_zone(u32 mask, const animal_part_coef_t (&coefs)[animal_hit_part_count],
                  const f32 (&damage)[animal_hit_part_count]);
