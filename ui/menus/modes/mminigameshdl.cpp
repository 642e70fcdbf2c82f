#include "ui/menus/modes/mminigameshdl.h"

mminigameshdl_t::mminigameshdl_t() = default;
