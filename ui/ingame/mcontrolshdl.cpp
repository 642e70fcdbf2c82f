#include "ui/ingame/mcontrolshdl.h"

mcontrolshdl_t::mcontrolshdl_t() = default;

void mcontrolshdl_t::revert_options() {}

void mcontrolshdl_t::apply_options() {}

void mcontrolshdl_t::load_options(i32) {}

i32 mcontrolshdl_t::confirm_options()
{
    return options_confirm_ready;
}
