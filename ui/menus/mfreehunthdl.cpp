/*
 * Defines the handler's constructor as defaulted, outside the class declaration.
 */
#include "ui/menus/mfreehunthdl.h"

mfreehunthdl_t::mfreehunthdl_t() = default;
