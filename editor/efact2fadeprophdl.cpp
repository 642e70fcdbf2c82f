/*
 * Defines a plain constructor that adds nothing to the base property dialog.
 */
#include "editor/efact2fadeprophdl.h"

efact2fadeprophdl_t::efact2fadeprophdl_t() = default;
