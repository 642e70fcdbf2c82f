// What the level controller reads of the hunter's hands: the zero range of the weapon he holds
// at each shot, which the sniper bonus measures against, the name of what he holds, which a
// mini game's score table keeps, and whether they use anything at all. The hunter (actors/) implements it
// and the controller finds it on the avatar entity, so the rules never include the actors.
#pragma once

#include "tolv/types.h"

class hunter_aim_t {
public:
    // Yards at which the held weapon's sights are zeroed; 0 when the hands hold no zeroed weapon.
    virtual i32 held_zero_range() const = 0;
    // The "short" name of the item in his hands, from its equipment definition; empty or null
    // when the hands are empty.
    virtual const char* held_short_name() const = 0;
    // Whether his hands may use what the level offers (a vehicle, a carcass, a ladder): a dead
    // hunter is offered nothing.
    virtual bool uses_things() const = 0;

protected:
    ~hunter_aim_t() = default;   // never deleted through the interface
};
