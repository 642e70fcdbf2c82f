// UI component: a border frame from the frame templates; registered as "ui.comp.common.frame". Draws nothing yet.
#pragma once

#include "tolv/ui_view.h"

class ui_common_frame_t : public ui_view_t {
public:
    ui_common_frame_t();
};
