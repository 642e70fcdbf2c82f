#include "ui/menus/gear/meq_weaponshdl.h"

meq_weaponshdl_t::meq_weaponshdl_t() = default;

int meq_weaponshdl_t::return_code = 0;
