// Handler of the items equipment screen; registered as "ui.handler.menu.eq_items".
#pragma once

#include "tolv/dstring.h"
#include "ui/toolkit/toolkit.h"

class meqitemshdl_t : public basehdl_t {
public:
    dstring_t texts[2];   // two texts the screen composes; owned

    meqitemshdl_t();
};
