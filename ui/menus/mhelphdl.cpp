#include "ui/menus/mhelphdl.h"

mhelphdl_t::mhelphdl_t() = default;
