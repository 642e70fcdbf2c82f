#include "editor/escripthdl.h"

escripthdl_t::escripthdl_t() = default;
