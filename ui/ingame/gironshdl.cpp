#include "ui/ingame/gironshdl.h"

gironshdl_t::gironshdl_t() = default;
