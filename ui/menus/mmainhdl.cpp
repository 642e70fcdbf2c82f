#include "ui/menus/mmainhdl.h"

mmainhdl_t::mmainhdl_t() = default;
