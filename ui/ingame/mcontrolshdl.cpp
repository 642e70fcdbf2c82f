#include "ui/ingame/mcontrolshdl.h"

mcontrolshdl_t::mcontrolshdl_t() = default;
