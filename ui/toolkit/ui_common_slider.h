// UI component: a slider from the slider templates; registered as "ui.comp.common.slider".
#pragma once

#include "ui/toolkit/ui_slider.h"

class ui_common_slider_t : public ui_slider_t {
public:
    ui_common_slider_t();
};
