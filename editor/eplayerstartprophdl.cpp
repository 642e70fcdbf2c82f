/*
 * Adds nothing to the base property dialog but its type.
 */
#include "editor/eplayerstartprophdl.h"

eplayerstartprophdl_t::eplayerstartprophdl_t() = default;
