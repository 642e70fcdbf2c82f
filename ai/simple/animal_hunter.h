// The hunter as the animals see him: the flag word and state they read when they load and come
// into near view, whether he is aware, rides or stands on a raised utility, where he stands and
// his voice. The hunter implements it; the animals find it on the entity of the bridge's avatar
// slot through animal_hunter_of, the one place it is looked up.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;

// Bit 0 of the flag word: the hunter is there for the animals. They sense him (sight, hearing and
// scent, from the moment they load), and he comments on a very large or very small one.
constexpr u32 animal_hunter_aware = 0x1;
// State value in which the hunter keeps his comments unspoken.
constexpr i32 animal_hunter_silent_state = 3;

class animal_hunter_t {
public:
    animal_hunter_t(const animal_hunter_t&) = delete;
    animal_hunter_t& operator=(const animal_hunter_t&) = delete;

    // The flag word; animal_hunter_aware is the bit the animals read.
    virtual u32 hunter_flag_word() const = 0;
    // The state value; animal_hunter_silent_state keeps comments unspoken.
    virtual i32 hunter_state() const = 0;
    // The awareness bit of the flag word: without it the animals neither sense him nor make him
    // comment.
    bool hunter_aware() const { return (hunter_flag_word() & animal_hunter_aware) != 0; }
    // Rides a vehicle.
    virtual bool hunter_riding() const = 0;
    // Stands on a raised utility (a ladder, a stand).
    virtual bool hunter_raised() const = 0;
    // Kills the hunter: an attacking animal of a dangerous species has reached him. Nothing when
    // he is dead already, or for a stand-in that cannot die.
    virtual void hunter_die() {}
    // Where the hunter stands, world units.
    virtual vec3 hunter_position() const = 0;
    // Speaks a voice event (10 "attacked", 11 "monster", 12 "small", 14 "trophy", ...).
    virtual void say(i32 event) = 0;
    // How well he is seen, smelt and heard now: the factors the animals' senses multiply. A
    // hunter that does not tell is fully there.
    virtual f32 hunter_visibility() const { return 1.0f; }
    virtual f32 hunter_scent() const { return 1.0f; }
    virtual f32 hunter_noise() const { return 1.0f; }

protected:
    animal_hunter_t() = default;
    ~animal_hunter_t() = default;   // the hunter is destroyed as the entity it is
};

// The hunter of an avatar slot's item, or null (no item, no data, an avatar of another kind).
animal_hunter_t* animal_hunter_of(c_item_t* avatar);
