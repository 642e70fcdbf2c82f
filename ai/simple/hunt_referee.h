// The level controller as the animals see it: the referee that judges each hit on an animal,
// hears of its death and takes it into a goal slot when the hunter bags it. The level controller
// implements it; an animal finds it on the entity of the bridge's level-controller slot through
// hunt_referee_of, the one place it is looked up.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;
class game_bridge_t;

constexpr i32 hunt_part_count = 14;   // hit parts of an animal, in the order of the hit-part table

// Bits of a hit's zone word: bit n is part n of the hit-part table.
constexpr u32 hunt_zone_lungs = 1u << 3;
constexpr u32 hunt_zone_head = 1u << 10;
constexpr u32 hunt_zone_heart = 1u << 11;
constexpr u32 hunt_zone_spine = 1u << 12;
constexpr u32 hunt_zone_brain = 1u << 13;

class hunt_referee_t {
public:
    hunt_referee_t(const hunt_referee_t&) = delete;
    hunt_referee_t& operator=(const hunt_referee_t&) = delete;

    // A projectile struck the animal of the AI environment's index: share is the hit's share
    // (1 a full hit, 1/n a pellet of n), distance the flight in world units, zones the parts it
    // struck (hunt_zone_* bits), vital whether the animal counts the struck part as vital, and
    // part_values one value per hit part; the referee awards bonuses and shows the zone.
    virtual void eval_hit(f32 share, f32 distance, i32 animal, u32 zones, bool vital,
                          const f32 (&part_values)[hunt_part_count]) = 0;
    // The animal of the index died, killed by the hunter or otherwise (a script, a fall).
    virtual void animal_died(i32 animal, bool by_hunter) = 0;
    // The hunter bags the animal of the index: true when it went into a goal slot and its trophy
    // record was copied into the profile; false leaves the animal baggable.
    [[nodiscard]] virtual bool animal_bagged(i32 animal) = 0;
    // The hunt clock, s: what the trophy record keeps as the times of the kill and the bagging.
    virtual f32 hunt_clock() const { return 0.0f; }
    // Lists a dead animal's item among the level's usable things, so the hunter's use reaches
    // its activated; false when it is not listed.
    virtual bool offer_carcass(c_item_t* animal)
    {
        (void)animal;
        return false;
    }
    // Takes the listing of offer_carcass back.
    virtual void withdraw_carcass(c_item_t* animal) { (void)animal; }
    // Shows the animal on the map screen with the icon; false when no marker was made.
    virtual bool mark_animal(c_item_t* animal, const vec3& position, const char* icon)
    {
        (void)animal, (void)position, (void)icon;
        return false;
    }
    // Takes the animal's marker off the map screen.
    virtual void unmark_animal(c_item_t* animal) { (void)animal; }

protected:
    hunt_referee_t() = default;
    ~hunt_referee_t() = default;   // the level controller is destroyed as the entity it is
};

// The referee of a level-controller slot's item, or null (no item, no data, another kind).
hunt_referee_t* hunt_referee_of(c_item_t* level_ctrl);
// The referee of the bridge's level-controller slot, or null (no bridge, no controller).
hunt_referee_t* hunt_referee_of(const game_bridge_t* bridge);
