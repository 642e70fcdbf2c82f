/*
 * Builds the handler with a defaulted constructor that runs no statements.
 */
#include "ui/menus/mtrophyroomhdl.h"

mtrophyroomhdl_t::mtrophyroomhdl_t() = default;
