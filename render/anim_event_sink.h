// What an owner of a behaviour instance implements to hear from it.
#pragma once

#include "tolv/types.h"

// Notification kinds.
constexpr u32 pba_note_ended = 0;          // a main behaviour ran to its end; data = its index
constexpr u32 pba_note_target = 1;         // a transition ended, its target starts; data = the target
constexpr u32 pba_note_cut = 2;            // a main behaviour was cut off; data = its index
constexpr u32 pba_note_layer_ended = 3;    // a layered behaviour ran to its end; data = its index
constexpr u32 pba_note_sound = 5;          // a sound event; data = the sound's file name (const char*)
constexpr u32 pba_note_info = 6;           // a text event; data = the text (const char*)

class anim_event_sink_t {
public:
    virtual ~anim_event_sink_t() = default;
    // kind pba_note_*; data an index or a text pointer as the kind says; the channel.
    virtual void on_pba_event(u32 kind, intptr_t data, u32 channel) = 0;
};

// The owner's sink from its item's data.
using anim_sink_getter_fn = anim_event_sink_t* (*)(void* owner_data);
