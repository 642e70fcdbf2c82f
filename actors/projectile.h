// A bullet or arrow in flight, moved by its ballistics until it hits or expires; registered as
// "actors.projectile".
#pragma once

#include "tolv/entity.h"

class projectile_t : public entity_t {
public:
    projectile_t();
};
