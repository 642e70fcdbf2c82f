#include "ui/ingame/gdemohudhdl.h"

gdemohudhdl_t::gdemohudhdl_t() = default;
