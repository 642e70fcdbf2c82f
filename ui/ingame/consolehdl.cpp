#include "ui/ingame/consolehdl.h"

consolehdl_t::consolehdl_t() = default;
