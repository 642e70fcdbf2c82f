// Behaviour names to behaviour numbers: what an owner of a behaviour instance (weapons, the
// horse, the hunter, the UI's model views) resolves once after creating it.
#pragma once

#include "tolv/types.h"

struct c_item_t;

// One behaviour an owner needs: its name and the slot of the owner's index array it goes to.
// Tables end with an entry whose name is empty.
struct behavior_slot_t {
    const char* name;   // compared without regard to case; empty ends the table
    i32 slot;           // index into the owner's behaviour array
};

// Sets out[i] to the number of the behaviour named names[i] in the instance's compiled
// description (names compared without regard to case), -1 for a name it lacks. Every out slot
// is -1 first; the walk over the behaviours stops once every name is found. True when every
// name was found; false for a null instance or one whose description cannot be made resident.
// One call resolves 64 names; those past them stay -1 and the call answers false.
[[nodiscard]] bool pba_resolve_behaviors(c_item_t* instance, const char* const* names, i32 count, i32* out);

// The same over a table: out[entry.slot] takes the number of the entry's behaviour, -1 when
// missing (or past the first 64 entries).
[[nodiscard]] bool pba_resolve_behaviors(c_item_t* instance, const behavior_slot_t* table, i32* out);
