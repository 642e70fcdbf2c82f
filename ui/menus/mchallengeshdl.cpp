/*
 * Defines the handler's constructor as defaulted, outside the class declaration.
 */
#include "ui/menus/mchallengeshdl.h"

mchallengeshdl_t::mchallengeshdl_t() = default;
