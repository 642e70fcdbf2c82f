// UI component: a text that keeps its rendered text on the screen; registered as "ui.comp.tooltip".
#pragma once

#include "ui/toolkit/ui_text.h"

class ui_tooltip_t : public ui_text_t {
public:
    f32 shift_x = 0.0f;   // offset applied to the rendered text
    f32 shift_y = 0.0f;

    ui_tooltip_t();
    const char* get_default_name() const override { return "tooltip"; }
    void handler() override;
};
