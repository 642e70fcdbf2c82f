#include "ui/ingame/shortcut_managerhdl.h"

shortcut_managerhdl_t::shortcut_managerhdl_t() = default;
