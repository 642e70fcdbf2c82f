// The holes a projectile leaves on an animal's body, shared by the live animal and the trophy
// room's animal: a contact kept from the hit is found again on its triangle as the model stands
// now, so that the hole follows the body into any pose, and is marked there with the level's
// impact bits under the model's graphics matrix.
#pragma once

#include "ai/simple/part_hit.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

class bits_server_t;
struct psm_t;

// Where a recorded contact lies on the model as it stands now, model frame: the point on the
// contact's triangle by its weights, and the way the projectile went through the skin there (in
// against the normal at an entrance, out along it at an exit). The contact's part is brought up
// to date first when it follows bones. False when the contact's part or vertices are not the
// model's, or the point is not finite.
bool contact_on_model(psm_t* psm, const part_hit_t& contact, vec3* point, vec3* direction);

// One hole under the current graphics matrix (the model's): moved to the point, a model bit
// drawn turned by model_turn, and a decal bit laid along the direction, turned by spin degrees.
// Each bit draws only when it is of its kind (a model, a decal); -1 draws nothing.
void mark_hole(bits_server_t* bits, const vec3& point, const vec3& direction, const quat_t& model_turn, i32 model_bit,
               i32 hole_bit, f32 spin);
