// UI component: the message history from a chosen line on; registered as "ui.comp.logview". Shows nothing yet.
#pragma once

#include "tolv/ui_view.h"

class ui_logview_t : public ui_view_t {
public:
    ui_logview_t();
};
