// The hold a play-time window (the HUD menu, the score, mini score and pause dialogs) keeps on
// the hunt while it is open: the world frozen (the freeze is counted), only the UI's sound tag
// playing and current, and for the score screens the mouse pointer shown.
#pragma once

#include "tolv/types.h"

constexpr i32 play_ui_sound_tag = 0;   // the sound tag of the UI's own sounds

// The sounds of the running world's process play and new ones take its tag; the tags enabled
// besides it stay so. Nothing without a running world.
void play_world_sounds_current();

class play_freeze_t {
public:
    bool held = false;      // this window holds one freeze of the world
    bool pointer = false;   // the hold showed the mouse pointer and hides it on release

    // Freezes the world by one and makes the UI's sound tag the only enabled and the current
    // one; with_pointer also shows the pointer (slot 0). Nothing when the hold is already taken,
    // so that a window shown twice freezes once.
    void hold(bool with_pointer);
    // Thaws the world by one and enables the world process's sound tag alone and makes it
    // current; hides the pointer when the hold showed it. Nothing when no hold is taken.
    void release();
};
