/*
 * Supplies the defaulted constructor of the handler, without any added work.
 */
#include "ui/menus/mmissionshdl.h"

mmissionshdl_t::mmissionshdl_t() = default;
