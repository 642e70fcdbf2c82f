#include "ui/menus/modes/mfreehunthdl.h"

mfreehunthdl_t::mfreehunthdl_t() = default;
