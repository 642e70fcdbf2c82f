// Handler of the shortcut manager, which turns key presses into screen actions; registered as
// "ui.handler.system.shortcut_manager".
#pragma once

#include "ui/toolkit/toolkit.h"

class shortcut_managerhdl_t : public basehdl_t {
public:
    shortcut_managerhdl_t();
};
