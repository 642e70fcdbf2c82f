// UI component: an invisible mouse catcher that turns a press of the dragging button into a
// drag start (action 5) and reports the end of the drag (action 6) when its mouse capture
// ends; registered as "ui.comp.drag".
#pragma once

#include "tolv/ui_view.h"

class ui_drag_t : public ui_view_t {
public:
    bool dragging = false;

    ui_drag_t();
    const char* get_default_name() const override { return "drag"; }
    bool action(ui_view_t* source, i32 code, ui_act_param_t* param) override;
    void notify(i32 code) override;
};
