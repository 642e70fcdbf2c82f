#include "ui/ingame/ghudhdl.h"

ghudhdl_t::ghudhdl_t() = default;
