#include "ui/ingame/bugreporthdl.h"

bugreporthdl_t::bugreporthdl_t() = default;
