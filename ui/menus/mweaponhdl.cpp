/*
 * Builds the handler by default-constructing its base and its definition pool.
 */
#include "ui/menus/mweaponhdl.h"

mweaponhdl_t::mweaponhdl_t() = default;
