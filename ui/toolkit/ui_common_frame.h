// UI component: a frame from the common templates; registered as "ui.comp.common.frame".
#pragma once

#include "tolv/entity.h"

class ui_common_frame_t : public entity_t {
public:
    ui_common_frame_t();
};
