/*
 * Defines a plain constructor that adds nothing to the base property dialog.
 */
#include "editor/echeckpointprophdl.h"

echeckpointprophdl_t::echeckpointprophdl_t() = default;
