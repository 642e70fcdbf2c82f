#include "editor/eprophdl.h"

eprophdl_t::eprophdl_t() = default;
