// UI component: a slider from the common templates; registered as "ui.comp.common.slider".
#pragma once

#include "tolv/entity.h"

class ui_common_slider_t : public entity_t {
public:
    ui_common_slider_t();
};
