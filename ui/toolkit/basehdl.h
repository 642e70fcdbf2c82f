// The UI handler base from which every screen's handler derives: the first entity of a window's
// layout script, which the window's views report their actions to.
#pragma once

#include "tolv/entity.h"

class basehdl_t : public entity_t {
public:
    basehdl_t();
};
