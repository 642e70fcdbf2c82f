// Handler of the information page ("menu"/"info" from "/ui/minfo.esc"), registered as
// "ui.handler.menu.info": a notice whose one button closes it.
#pragma once

#include "ui/toolkit/toolkit.h"

constexpr u32 minfo_close_view = 1;   // hides the page (accept sound)

class minfohdl_t : public basehdl_t {
public:
    minfohdl_t();

    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
};
