#include "ui/ingame/mgraphicshdl.h"

mgraphicshdl_t::mgraphicshdl_t() = default;
