// Handler of the shortcut manager, an invisible window that remembers the last 15 characters
// typed into it, oldest first; registered as "ui.handler.system.shortcut_manager". A consumer of
// typed shortcut sequences reads the buffer through the window's handler.
#pragma once

#include "ui/toolkit/toolkit.h"

constexpr u32 shortcut_manager_length = 15;   // characters remembered

class shortcut_managerhdl_t : public ui_handler_t {
public:
    char typed[shortcut_manager_length + 1];   // the last characters typed, oldest first, blanks
                                               //   before the first; always terminated

    shortcut_managerhdl_t();
    // A key up of its own window that types a character appends it, dropping the oldest one.
    // Always false: the key goes on to whoever else handles it.
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
};
