// The editor of AI areas; registered as "ai.area_editor".
#pragma once

#include "tolv/entity.h"

class ai_area_editor_t : public entity_t {
public:
    ai_area_editor_t();
};
