/*
 * Adds nothing to eprophdl_t but this constructor, so all dialog behaviour is inherited.
 */
#include "editor/egoalprophdl.h"

egoalprophdl_t::egoalprophdl_t() = default;
