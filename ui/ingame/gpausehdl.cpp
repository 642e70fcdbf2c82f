#include "ui/ingame/gpausehdl.h"

gpausehdl_t::gpausehdl_t() = default;
