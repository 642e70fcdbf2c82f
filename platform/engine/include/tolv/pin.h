// Input pins: named signals of an entity that a level or another entity sets and the entity's
// own handler reads. A class lists its pins in a static chain of records (get_pin_root); each
// pin is a field of the instance holding the signal's value byte and a changed flag.
//
// Life of a pin: the class's constructor sets its pins up (pin_gen_init: value 0, unchanged,
// locked) and its destructor tears them down (pin_gen_destroy). While locked a pin takes no
// signal from outside, so nothing can trigger an entity before its init has run; the init
// unlocks them (pin_gen_ent_unlock) when it is done. The entity itself sets its own pins at any
// time through pin_t::set (a sound that starts running sets its pin during init).
#pragma once

#include "tolv/evalue.h"
#include "tolv/types.h"

class entity_base_t;

// Types of a pin (pin_def_t::type).
constexpr u32 pin_bool = 0;   // value 0 or 1; any other value sets 1

// Bit of entity_base_t::eflags that a class with pins sets in its constructor: only such an
// entity takes signals by name (pin_gen_set).
constexpr u32 entity_has_pins = 0x800;

// One pin of an instance.
struct pin_t {
    u8 value = 0;     // the signal
    u8 changed = 0;   // 1 from a set until the owner has acted on it and cleared it
    u8 locked = 1;    // 1 before init and after teardown: signals from outside are refused

    // The owner's set: takes the value and marks the pin changed, even when the value is the
    // same (a second trigger is a second event).
    void set(u8 to)
    {
        value = to;
        changed = 1;
    }
};

// Where a pin lives in the instance; pin_field<&my_entity_t::active> makes one.
using pin_field_fn = pin_t* (*)(entity_base_t* entity);
template <auto member> pin_t* pin_field(entity_base_t* entity)
{
    using owner_t = typename ev_member_class_t<decltype(member)>::type;
    return &(static_cast<owner_t*>(entity)->*member);
}

// One pin of a class.
struct pin_def_t {
    const char* name;      // the name levels and other entities use
    u32 type;              // pin_bool
    pin_field_fn field;    // the pin's storage in an instance
    const pin_def_t* next; // next record, then the base class's chain; null ends it
};

// The first record of a chain with that name (compared without regard to case), or null.
TOLV_API const pin_def_t* pin_find(const pin_def_t* root, const char* name);

// Sets every pin of the entity's chain to 0, unchanged and locked.
TOLV_API void pin_gen_init(entity_base_t* entity);
// Locks every pin of the entity's chain and clears it: no signal reaches an entity that is
// going away.
TOLV_API void pin_gen_destroy(entity_base_t* entity);
// Opens every pin of the entity's chain to signals from outside.
TOLV_API void pin_gen_ent_unlock(entity_base_t* entity);

// A signal from outside: sets the named pin as pin_t::set does. Refused (false, reported) for
// an entity without pins or without a pin of that name, and while the pin is locked.
[[nodiscard]] TOLV_API bool pin_gen_set(entity_base_t* entity, const char* name, u8 value);
