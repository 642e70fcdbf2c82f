// Starter of the mission editor's scene; registered as "actors.edit_starter".
#pragma once

#include "tolv/entity.h"

class edit_starter_t : public entity_t {
public:
    edit_starter_t();
};
