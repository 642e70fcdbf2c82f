// Equipment: an animal call; registered as "equip.call".
#pragma once

#include "actors/equipment/hand_item.h"

class equip_call_t : public hand_item_t {
public:
    equip_call_t();

    // The item keeps no state of its own around a raise or a lower.
    void on_hand_state(i32, bool) override {}
};
