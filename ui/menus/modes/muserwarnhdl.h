// Handler of the editor warning ("editor_warning" of the group "modal"), which the missions
// screen shows once per profile; registered as "ui.handler.menu.userwarn". Its button, or
// Escape, closes it.
#pragma once

#include "ui/toolkit/toolkit.h"

constexpr u32 userwarn_close_view = 1;

class muserwarnhdl_t : public basehdl_t {
public:
    muserwarnhdl_t();

    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
};
