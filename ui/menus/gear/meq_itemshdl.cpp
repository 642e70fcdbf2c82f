#include "ui/menus/gear/meq_itemshdl.h"

meq_itemshdl_t::meq_itemshdl_t() = default;

int meq_itemshdl_t::return_code = 0;
