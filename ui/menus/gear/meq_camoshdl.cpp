#include "ui/menus/gear/meq_camoshdl.h"

meq_camoshdl_t::meq_camoshdl_t() = default;

int meq_camoshdl_t::return_code = 0;
