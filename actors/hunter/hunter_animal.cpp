/*
 * Reports posture, riding and utility view straight from the hunter's current fields.
 */
#include "actors/hunter/hunter.h"

// hunter_state() returns posture unconverted, so these two values must match.
static_assert(hunter_dead == animal_hunter_silent_state, "a dead hunter is the state that keeps comments unspoken");

i32 hunter_t::hunter_state() const
{
    return posture;
}

bool hunter_t::hunter_riding() const
{
    return vehicle != nullptr;
}

bool hunter_t::hunter_raised() const
{
    return view_mode == hunter_view_utility;
}
