#include "ui/ingame/msoundhdl.h"

msoundhdl_t::msoundhdl_t() = default;

void msoundhdl_t::revert_options() {}

void msoundhdl_t::apply_options() {}

void msoundhdl_t::load_options(i32) {}

i32 msoundhdl_t::confirm_options()
{
    return options_confirm_ready;
}
