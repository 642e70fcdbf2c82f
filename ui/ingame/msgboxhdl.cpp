#include "ui/ingame/msgboxhdl.h"

msgboxhdl_t::msgboxhdl_t() = default;
