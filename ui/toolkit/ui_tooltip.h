// UI component: a text that stays on the screen; registered as "ui.comp.tooltip".
#pragma once

#include "ui/toolkit/ui_text.h"

class ui_tooltip_t : public ui_text_t {
public:
    ui_tooltip_t();
};
