#include "ui/menus/mhunterhdl.h"

mhunterhdl_t::mhunterhdl_t() = default;
