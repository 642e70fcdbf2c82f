#include "ui/menus/minfohdl.h"

minfohdl_t::minfohdl_t() = default;
