/*
 * Constructs the gear dialog, whose definition pool starts out default-constructed.
 */
#include "editor/egearprophdl.h"

egearprophdl_t::egearprophdl_t() = default;
