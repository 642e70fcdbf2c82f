#include "ui/menus/mtroomhdl.h"

mtroomhdl_t::mtroomhdl_t() = default;
