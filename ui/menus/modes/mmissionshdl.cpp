#include "ui/menus/modes/mmissionshdl.h"

mmissionshdl_t::mmissionshdl_t() = default;
