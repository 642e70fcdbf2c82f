#include "ui/ingame/minformerhdl.h"

minformerhdl_t::minformerhdl_t() = default;
