#include "ui/menus/mmapdbhdl.h"

mmapdbhdl_t::mmapdbhdl_t() = default;
