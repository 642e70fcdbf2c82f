// A container as the editor places it; registered as "utility.edit_container".
#pragma once

#include "tolv/entity.h"

class edit_container_t : public entity_t {
public:
    edit_container_t();
};
