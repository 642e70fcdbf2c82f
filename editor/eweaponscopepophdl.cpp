/*
 * Builds the pop-up handler; construction does nothing beyond eprophdl_t's own constructor.
 */
#include "editor/eweaponscopepophdl.h"

eweaponscopepophdl_t::eweaponscopepophdl_t() = default;
