// A UI window as an entity: the root of a window's layout script; registered as "ui.window".
#pragma once

#include "tolv/entity.h"

class ui_window_e : public entity_t {
public:
    ui_window_e();
};
