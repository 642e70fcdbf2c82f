#include "editor/emainhdl.h"

emainhdl_t::emainhdl_t() = default;
