// Where a segment crosses one triangle of an animal's collision part: the record a target's ray
// test hands back and its projectile hit receives, one per crossed triangle.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

struct part_hit_t {
    u32 part = 0;          // index of the collision part (geometry chunk of the model)
    u32 vertex[3] = {};    // the triangle's vertex indices
    f32 uv[2] = {};        // texture coordinates of the crossing point, over the triangle
    f32 uv2[2] = {};       // second pair of texture coordinates
    f32 reference_sq = 0.0f;   // squared distance from the crossing point to the triangle's
                               //   reference point
    vec3 point;            // crossing point, model frame
    vec3 normal;           // plane normal of the triangle
    u16 material = 0;      // material of the triangle
    f32 key = 0.0f;        // squared distance from the segment's start, model scale applied;
                           //   records sort by it, nearest first
    u8 entry = 0;          // 1: the segment enters the part here, 0: it leaves it
};
