#include "ui/menus/mnewhunterhdl.h"

mnewhunterhdl_t::mnewhunterhdl_t() = default;
