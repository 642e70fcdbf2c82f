#include "ui/ingame/inpboxhdl.h"

inpboxhdl_t::inpboxhdl_t() = default;
