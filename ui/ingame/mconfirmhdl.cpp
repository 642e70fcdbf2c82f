#include "ui/ingame/mconfirmhdl.h"

mconfirmhdl_t::mconfirmhdl_t() = default;
