// UI component: a line with a history of entries; registered as "ui.comp.historyline".
#pragma once

#include "tolv/entity.h"

class ui_historyline_t : public entity_t {
public:
    ui_historyline_t();
};
