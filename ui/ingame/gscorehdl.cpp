#include "ui/ingame/gscorehdl.h"

gscorehdl_t::gscorehdl_t() = default;
