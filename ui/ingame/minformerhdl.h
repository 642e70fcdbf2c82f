// Handler of the options informer dialog; registered as "ui.handler.options.informer".
#pragma once

#include "ui/toolkit/toolkit.h"

class minformerhdl_t : public basehdl_t {
public:
    minformerhdl_t();
};
