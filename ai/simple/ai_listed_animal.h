// An animal as the AI environment lists it: what the level's queries read of it (place, state
// flags, kind, key, the grass word) and the one door through which the environment's events
// reach it. The animal bodies implement it; the environment finds it on the entity of each
// item of its animal list.
#pragma once

#include "ai/environment/ai_events.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;
struct stimulus_match_t;

// Bits of an animal's state flags that the AI environment's queries read.
constexpr u32 ai_state_listed = 0x1;    // alive and about in the level
constexpr u32 ai_state_downed = 0x8;    // down: dead or dying, not yet bagged
constexpr u32 ai_state_bagged = 0x10;   // taken by the hunter

// What the AI environment's steering reads of an animal and changes (steer_clear).
struct ai_steer_t {
    vec3 heading;      // unit, where the body faces
    vec3 direction;    // unit, horizontal: where the animal wants to move
    f32 avoidance;     // 0..1, how strongly it is turning away from a neighbour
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

    // The operations below serve the environment's frame, steering and sources. Their defaults
    // fit an animal that does not move by itself.
    // The first frame with a hunter: the animal enters play.
    virtual void listed_start() {}
    // The staggered movement decision, two animals a frame.
    virtual void listed_move_step() {}
    // The movement update that follows the environment's steering and path planning.
    virtual void listed_movement_update() {}
    // The steering record; false when the animal does not steer.
    virtual bool listed_steer(ai_steer_t* steer) const
    {
        (void)steer;
        return false;
    }
    // Takes the direction and avoidance value steer_clear chose.
    virtual void set_listed_steer(const ai_steer_t& steer) { (void)steer; }
    // The species "index" and the gender value a stimulus entry matches against.
    virtual u32 listed_species() const { return 0; }
    virtual u32 listed_gender() const { return 0; }
    // The match the animal keeps for a published source id, null when it keeps none (the
    // environment then matches afresh on every evaluation).
    virtual stimulus_match_t* listed_match(u32 source_id)
    {
        (void)source_id;
        return nullptr;
    }
    // How well the animal sees the point: 1 within inner, falling to 0 at outer (world units).
    virtual f32 listed_sight(const vec3& point, f32 inner, f32 outer) const
    {
        (void)point, (void)inner, (void)outer;
        return 0.0f;
    }
    // How well the animal smells the point within range (world units), 0..1.
    virtual f32 listed_smell(const vec3& point, f32 range) const
    {
        (void)point, (void)range;
        return 0.0f;
    }
    // The item of the animal's herd leader, null when it has none.
    virtual c_item_t* listed_leader() const { return nullptr; }
    // The level's dangerous-animals switch, copied in at load and on every change.
    virtual void set_listed_dangerous(u8 on) { (void)on; }

protected:
    ~ai_listed_animal_t() = default;   // never deleted through the interface
};
