/*
 * Defines the camouflage screen's constructor, which adds nothing to the base's.
 */
#include "ui/menus/meqcamoshdl.h"

meqcamoshdl_t::meqcamoshdl_t() = default;
