/*
 * Defines just the default constructor; the behaviour comes from eprophdl_t.
 */
#include "editor/escriptpointprophdl.h"

escriptpointprophdl_t::escriptpointprophdl_t() = default;
