// Handler of the teaser screen; registered as "ui.handler.menu.teaser".
#pragma once

#include "ui/toolkit/toolkit.h"

class mteaserhdl_t : public basehdl_t {
public:
    mteaserhdl_t();
};
