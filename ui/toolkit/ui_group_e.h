// A group of UI components as an entity; registered as "ui.comp.group".
#pragma once

#include "tolv/entity.h"

class ui_group_e : public entity_t {
public:
    ui_group_e();
};
