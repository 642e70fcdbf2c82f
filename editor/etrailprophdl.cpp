/*
 * Defines just the default constructor; the behaviour comes from eprophdl_t.
 */
#include "editor/etrailprophdl.h"

etrailprophdl_t::etrailprophdl_t() = default;
