// Keeps the level's shootable things for the projectiles' queries; registered as
// "helpers.shootables_manager".
#pragma once

#include "tolv/entity.h"

class shootables_manager_t : public entity_t {
public:
    shootables_manager_t();
};
