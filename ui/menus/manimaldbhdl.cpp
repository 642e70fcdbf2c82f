#include "ui/menus/manimaldbhdl.h"

manimaldbhdl_t::manimaldbhdl_t() = default;
