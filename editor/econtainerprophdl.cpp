/*
 * Defines a plain constructor that adds nothing to the base property dialog.
 */
#include "editor/econtainerprophdl.h"

econtainerprophdl_t::econtainerprophdl_t() = default;
