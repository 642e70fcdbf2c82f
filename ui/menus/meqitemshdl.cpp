/*
 * Defines the items screen's constructor; both texts start default-constructed.
 */
#include "ui/menus/meqitemshdl.h"

meqitemshdl_t::meqitemshdl_t() = default;
