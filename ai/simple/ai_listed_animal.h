// An animal as the AI environment lists it: what the level's queries read of it (place, state
// flags, kind, key, the grass word) and the one door through which the environment's events
// reach it. The animal bodies implement it; the environment finds it on the entity of each
// item of its animal list.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;

// Bits of an animal's state flags that the AI environment's queries read.
constexpr u32 ai_state_listed = 0x1;    // alive and about in the level
constexpr u32 ai_state_downed = 0x8;    // down: dead or dying, not yet bagged
constexpr u32 ai_state_bagged = 0x10;   // taken by the hunter

// Event codes of notify, with the records they carry.
constexpr i32 ai_event_noise = 1;       // ai_noise_event_t: a weapon report or an impact
constexpr i32 ai_event_attractor = 2;   // ai_attractor_event_t: a call or a scent was used

// A sound the animal may hear: the animal weighs it by its own distance to the position.
struct ai_noise_event_t {
    const vec3* position;   // borrowed for the call; world units
    f32 value;              // noise level or loudness
    i32 spare;              // 0
};

// An attractor item used by the hunter.
struct ai_attractor_event_t {
    const vec3* position;   // borrowed for the call: the hunter's position, (0, 0, 0) without one
    c_item_t* item;         // borrowed: the call or scent item
};

class ai_listed_animal_t {
public:
    // Where the animal is, world units.
    virtual vec3 listed_position() const = 0;
    // The ai_state_* bits and the animal's own.
    virtual u32 listed_state() const = 0;
    // 1, 2 or 3: the kind the animal database groups animals by.
    virtual i32 listed_kind() const = 0;
    // The animal's key in the animal database.
    virtual i32 listed_key() const = 0;
    // The radius of the grass-free disc the grass keeps around the animal, world units.
    virtual f32 listed_grass_radius() const = 0;
    // One event of the AI environment (ai_event_* with its record).
    virtual void notify(i32 code, const void* data) = 0;

protected:
    ~ai_listed_animal_t() = default;   // never deleted through the interface
};
