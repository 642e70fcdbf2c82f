/*
 * Defines the handler's defaulted constructor, which has no steps of its own.
 */
#include "ui/menus/mminigameshdl.h"

mminigameshdl_t::mminigameshdl_t() = default;
