#include "ui/menus/moptionshdl.h"

moptionshdl_t::moptionshdl_t() = default;
