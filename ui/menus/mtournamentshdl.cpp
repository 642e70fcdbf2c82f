/*
 * Defines the default constructor; the menu's behaviour comes from basehdl_t.
 */
#include "ui/menus/mtournamentshdl.h"

mtournamentshdl_t::mtournamentshdl_t() = default;
