// Handler of the tournaments menu; registered as "ui.handler.menu.tournaments".
#pragma once

#include "ui/toolkit/toolkit.h"

class mtournamentshdl_t : public basehdl_t {
public:
    mtournamentshdl_t();
};
