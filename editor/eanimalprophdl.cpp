/*
 * Defines a plain constructor that adds nothing to the base property dialog.
 */
#include "editor/eanimalprophdl.h"

eanimalprophdl_t::eanimalprophdl_t() = default;
