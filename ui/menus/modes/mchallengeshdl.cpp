#include "ui/menus/modes/mchallengeshdl.h"

mchallengeshdl_t::mchallengeshdl_t() = default;
