// Where a segment crosses one triangle of an animal's collision part: the part contact a target's
// ray test hands back and its projectile hit receives, one per crossed triangle. Nineteen 32-bit
// words, the point at words 9 to 11 and the normal at words 15 to 17, as every part test of a
// model fills it.
#pragma once

#include <cstddef>

#include "tolv/types.h"
#include "tolv/vmath.h"

struct part_hit_t {
    u32 part = 0;              // word 0: index of the collision part (geometry chunk of the model)
    u32 vertex[3] = {};        // words 1-3: the triangle's vertex indices
    f32 uv[2] = {};            // words 4-5: texture coordinates of the crossing point, over the
                               //   triangle
    f32 uv2[2] = {};           // words 6-7: barycentric weights of the second and third vertex
                               //   at the crossing point (the mesh carries one set of texture
                               //   coordinates)
    f32 reference_sq = 0.0f;   // word 8: squared distance from the crossing point to the
                               //   triangle's centroid, model frame
    vec3 point;                // words 9-11: crossing point, model frame
    f32 key = 0.0f;            // word 12: squared distance from the segment's start, model scale
                               //   applied; records sort by it, nearest first
    u16 material = 0;          // word 13: material of the triangle (its part's material index)
    u16 spare0 = 0;
    u8 entry = 0;              // word 14: 1 the segment enters the part here, 0 it leaves it
    u8 spare1[3] = {};
    vec3 normal;               // words 15-17: plane normal of the triangle, model frame
    f32 fraction = 0.0f;       // word 18: where along the segment the crossing lies, [0, 1]
};

constexpr u32 part_hit_words = 19;
static_assert(sizeof(part_hit_t) == part_hit_words * 4, "a part contact is 19 32-bit words");
static_assert(offsetof(part_hit_t, point) == 9 * 4, "the contact point starts at word 9");
static_assert(offsetof(part_hit_t, normal) == 15 * 4, "the contact normal starts at word 15");
static_assert(offsetof(part_hit_t, key) == 12 * 4 && offsetof(part_hit_t, fraction) == 18 * 4,
              "the sort key and the fraction keep their words");
