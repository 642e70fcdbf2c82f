// Equipment: the hunter's map; registered as "equip.imap".
#pragma once

#include "actors/equipment/hand_item.h"

class equip_imap_t : public hand_item_t {
public:
    equip_imap_t();

    // The item keeps no state of its own around a raise or a lower.
    void on_hand_state(i32, bool) override {}
};
