// A group of views in a layout script; registered as "ui.comp.group".
#pragma once

#include "tolv/ui_view.h"

class ui_group_e : public ui_group_t {
public:
    ui_group_e();
};
