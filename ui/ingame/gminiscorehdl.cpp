#include "ui/ingame/gminiscorehdl.h"

gminiscorehdl_t::gminiscorehdl_t() = default;
