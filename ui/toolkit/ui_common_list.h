// UI component: a list from the common templates; registered as "ui.comp.common.list".
#pragma once

#include "tolv/entity.h"

class ui_common_list_t : public entity_t {
public:
    ui_common_list_t();
};
