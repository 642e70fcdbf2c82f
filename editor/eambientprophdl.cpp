/*
 * Defines only the default constructor; the dialog's behaviour is inherited from eprophdl_t.
 */
#include "editor/eambientprophdl.h"

eambientprophdl_t::eambientprophdl_t() = default;
