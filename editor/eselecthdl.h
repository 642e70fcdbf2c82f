// Handler of the editor's mission chooser; registered as "ui.handler.edit.select".
#pragma once

#include "ui/toolkit/toolkit.h"

class eselecthdl_t : public basehdl_t {
public:
    eselecthdl_t();
};
