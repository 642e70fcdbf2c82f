// Behaviour names to behaviour numbers: what an owner of a behaviour instance (weapons, the
// horse, the hunter, the UI's model views) resolves once after creating it.
#pragma once

#include "tolv/types.h"

struct c_item_t;

// Sets out[i] to the number of the behaviour named names[i] in the instance's compiled
// description (names compared without regard to case), -1 for a name it lacks. Every out slot
// is -1 first; the walk over the behaviours stops once every name is found. True when every
// name was found; false for a null instance or one whose description cannot be made resident.
[[nodiscard]] bool pba_resolve_behaviors(c_item_t* instance, const char* const* names, i32 count, i32* out);
