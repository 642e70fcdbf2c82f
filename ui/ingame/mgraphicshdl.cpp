#include "ui/ingame/mgraphicshdl.h"

mgraphicshdl_t::mgraphicshdl_t() = default;

void mgraphicshdl_t::revert_options() {}

void mgraphicshdl_t::apply_options() {}

void mgraphicshdl_t::load_options(i32) {}

i32 mgraphicshdl_t::confirm_options()
{
    return options_confirm_ready;
}
