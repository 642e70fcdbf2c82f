// The events the AI environment sends to the animals: the codes of an animal's notify and the
// records they carry. A record lives on the sender's stack for the one call; what it points to
// is borrowed for that call. Animals and the hunter travel as item handles, never as words.
#pragma once

#include "ai/environment/stimulus_source.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;

// Codes of notify, with the records they carry.
constexpr i32 ai_event_noise = 1;         // ai_noise_event_t: a weapon report or an impact
constexpr i32 ai_event_attractor = 2;     // ai_attractor_event_t: a call or a scent was used
constexpr i32 ai_event_pursue = 3;        // ai_command_event_t: pursue the target ("pursue animal")
constexpr i32 ai_event_mate = 4;          // ai_command_event_t: go to the target as a mate ("sex")
constexpr i32 ai_event_none = 5;          // no record; the animal does nothing
constexpr i32 ai_event_herd_alert = 6;    // ai_herd_event_t: a herd alert or a near noise
constexpr i32 ai_event_end_command = 7;   // no record: the running command ends

// Bits of ai_command_event_t::flags.
constexpr u32 ai_command_override = 0x1;   // start the command over the running one; clear: undo
constexpr u32 ai_command_kill = 0x2;       // code 3: the animal dies without a hit

// A sound the animal may hear: the animal weighs it by its own distance to the position.
struct ai_noise_event_t {
    const vec3* position;   // world units
    f32 value;              // noise level or loudness
    i32 spare;              // 0
};

// An attractor item used by the hunter. A call is only heard, never published: the animal
// matches the item's own source, which the accessor finds on the item's entity.
struct ai_attractor_event_t {
    const vec3* position;             // the hunter's position, (0, 0, 0) without one; world units
    c_item_t* item;                   // the call or scent item
    stimulus_accessor_fn accessor;    // finds the item's stimulus source; null: the item has none
};

// A command another animal or the mission script gives (codes 3 and 4).
struct ai_command_event_t {
    c_item_t* target;   // the animal or the hunter the command is about; null for none
    u32 flags;          // ai_command_override, ai_command_kill
};

// A herd alert: the alerting animal's position and two amounts the brain weighs.
struct ai_herd_event_t {
    const vec3* position;   // world units
    f32 first;              // alarm amount
    f32 second;             // second amount, passed on as given
};
