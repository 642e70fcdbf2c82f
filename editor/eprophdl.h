// The editor's property handler base: the screen handler that every property dialog of a
// placeable kind derives from.
#pragma once

#include "ui/toolkit/toolkit.h"

class eprophdl_t : public basehdl_t {
public:
    eprophdl_t();
};
