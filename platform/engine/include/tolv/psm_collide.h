// Flags of the model plug-in's part collision (_psm_part_collide).
#pragma once

#include "tolv/types.h"

// The hit argument points to two vectors: the point and then the unit normal of the struck
// triangle, both in the model's frame, the normal facing the segment's start.
constexpr u32 psm_collide_normal = 0x1;
