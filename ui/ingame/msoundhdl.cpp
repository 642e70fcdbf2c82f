#include "ui/ingame/msoundhdl.h"

msoundhdl_t::msoundhdl_t() = default;
