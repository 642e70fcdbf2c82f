// UI component: a scrolling view of log lines; registered as "ui.comp.logview".
#pragma once

#include "tolv/entity.h"

class ui_logview_t : public entity_t {
public:
    ui_logview_t();
};
