#include "ui/ingame/gmaphdl.h"

gmaphdl_t::gmaphdl_t() = default;
