// The usable markers of a climbable place: the two map objects through which the level
// controller offers a ladder, a blind or a tree stand to the hunter, one to climb on (user word
// 0) and one to climb off (user word 1). They exist only in an interactive hunt.
#pragma once

#include "module/base/activatable.h"
#include "tolv/types.h"

struct c_item_t;
class entity_base_t;

constexpr i32 usable_look_ladder = 0;     // "look_type" "ladder": map-object kinds 17 and 18
constexpr i32 usable_look_entrance = 1;   // "look_type" "entrance": kinds 19 and 20
constexpr i32 usable_kind_ladder = 17;
constexpr i32 usable_kind_entrance = 19;

// Lists the entity in the level controller for each empty handle (the first kind 17 or 19 with
// user word 0, the second kind 18 or 20 with user word 1). Only in an interactive hunt.
void usable_add_markers(entity_base_t* usable, c_item_t** markers[2], activatable_getter_fn getter, i32 look_type);
// Drops the entity's listed records and clears the handles. Only in an interactive hunt.
void usable_remove_markers(entity_base_t* usable, c_item_t** markers[2]);
