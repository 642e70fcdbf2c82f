// The segment test against an animal's collision parts: which triangles of which parts of a
// model instance a segment crosses, in the model's own frame, nearest first. The ray test and
// the projectile hit of an animal read their part contacts from it.
#pragma once

#include "ai/simple/part_hit.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

struct psm_t;

// A triangle whose normal makes |cos| below this with the segment is grazed, not crossed.
constexpr f32 test_parts_grazing = 0.05f;
// Triangles whose doubled area is not above this are degenerate and skipped.
constexpr f32 test_parts_plane_tolerance = 0.01f;

// Tests the segment start-end (model frame) against every triangle of the listed parts of the
// instance, bringing deformed parts up to date first. Each crossing fills one record of out, up
// to capacity (the scan stops when out is full); the records are sorted by their key, the
// squared distance from start with each component multiplied by scale. *count is zeroed first.
// Parts outside the model are skipped. True when at least one record was written.
bool test_parts(psm_t* psm, const vec3& start, const vec3& end, const vec3& scale, const i32* parts, u32 part_count,
                u32 capacity, u32* count, part_hit_t* out);
