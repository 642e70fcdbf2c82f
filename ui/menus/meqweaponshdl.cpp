/*
 * Defines the weapons screen's constructor; both texts start default-constructed.
 */
#include "ui/menus/meqweaponshdl.h"

meqweaponshdl_t::meqweaponshdl_t() = default;
