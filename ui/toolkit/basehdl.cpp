#include "ui/toolkit/basehdl.h"

basehdl_t::basehdl_t() = default;
