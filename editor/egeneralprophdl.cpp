/*
 * Constructs the general properties dialog, which adds nothing to its base class.
 */
#include "editor/egeneralprophdl.h"

egeneralprophdl_t::egeneralprophdl_t() = default;
