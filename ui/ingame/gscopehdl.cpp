#include "ui/ingame/gscopehdl.h"

gscopehdl_t::gscopehdl_t() = default;
