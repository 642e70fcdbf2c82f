#include "ui/menus/mcreditshdl.h"

mcreditshdl_t::mcreditshdl_t() = default;
