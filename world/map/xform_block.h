// The transform block: the state of a rigid placement that every collision geom holds and every
// body keeps a working copy of. The first 13 floats (angular rate, orientation, velocity,
// position) are the integrator's state vector.
#pragma once

#include "tolv/vmath.h"

struct xform_block_t {
    vec3   angular;                          // angular rate, radians per second
    quat_t orientation;                      // unit rotation; identity when unturned
    vec3   velocity;                         // world units per second
    vec3   position;                         // world position of the local origin
    float  inv_mass = 0.0f;                  // 1 / mass; 0 for an immovable geom
    mat4   inertia = mat4::identity();       // body frame
    mat4   inv_inertia = mat4::identity();   // body frame
    mat4   rotation = mat4::identity();      // orientation as a row matrix (body -> world)
    mat4   inv_rotation = mat4::identity();  // its inverse (world -> body)
    mat4   world_inertia = mat4::identity();      // inv_rotation * inertia * rotation
    mat4   world_inv_inertia = mat4::identity();  // inv_rotation * inv_inertia * rotation
};
static_assert(sizeof(xform_block_t) == 440, "the transform block is copied as 440 bytes");

// Normalises the orientation and rebuilds the rotation pair and the two world inertia matrices.
void xform_block_update_matrices(xform_block_t* block);
// The same from the orientation as it stands, for a caller that has just normalised it.
void xform_block_build_matrices(xform_block_t* block);
