// The level controller: loads a mission, evaluates shots and hits against its goals and keeps
// the score; registered as "logic.level_ctrl".
#pragma once

#include "tolv/entity.h"

class level_ctrl_t : public entity_t {
public:
    level_ctrl_t();
};
