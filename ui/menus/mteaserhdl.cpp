#include "ui/menus/mteaserhdl.h"

mteaserhdl_t::mteaserhdl_t() = default;
