// What the HUD asks of the hunter's hands: the item browsed or picked in the menu, the item of a
// number key, the weapon chosen in the weapons screen during a hunt, and the hands put aside
// while the menu covers the view. The hunter implements
// it; the HUD finds it on the entity of the bridge's avatar slot, the one place it is looked up.
#pragma once

#include "tolv/types.h"

class hud_hands_t {
public:
    hud_hands_t(const hud_hands_t&) = delete;
    hud_hands_t& operator=(const hud_hands_t&) = delete;

    // Makes the hand item at index (the row of the HUD's item list) current.
    virtual void select_item(i32 index) = 0;
    // The item of number key index + 1: the current one is used, another one selected.
    virtual void select_item_slot(i32 index) = 0;
    // Takes the weapon of the equipment record named def_name ("--none-selected--": none).
    virtual void change_weapon(const char* def_name, i32 flag) = 0;
    // Suspends the weapon and the item in hand while the HUD's menu or a window opened from it
    // covers the view (their sights and crosshair go), and resumes them when play comes back;
    // a hunter whose view is elsewhere for his own reasons (dead, posing) stays suspended.
    virtual void suspend_hands(bool suspended) = 0;

protected:
    hud_hands_t() = default;
    ~hud_hands_t() = default;   // the hunter is destroyed as the entity it is
};
