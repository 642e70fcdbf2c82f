// Something the hunter can use with "item_activate" (a dead animal, a vehicle, a ladder, the
// test range's controller): the level controller asks every registered thing how much it wants
// the use and hands the use to the best one. It lives in the ground because the environment's
// ladders offer it as well as the actors, the animals and the level.
#pragma once

#include "tolv/types.h"

class entity_base_t;

class activatable_t {
public:
    // How much this thing wants the use for the user word it was registered with; a negative
    // value makes it unusable now, among the others the level controller's ordering decides.
    virtual f64 use_priority(i32 user) = 0;
    // Performs the use.
    virtual void activated(i32 user) = 0;

protected:
    ~activatable_t() = default;   // never deleted through the interface
};

// Gives the usable interface of an entity of the level's map-object list.
using activatable_getter_fn = activatable_t* (*)(entity_base_t* entity);
