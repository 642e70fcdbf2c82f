// A UI window as an entity: the root of a window's layout script; registered as "ui.window".
#pragma once

#include "tolv/ui_view.h"

class ui_window_e : public ui_group_t {
public:
    ui_window_e();
};
