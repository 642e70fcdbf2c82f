// A bullet or arrow in flight, moved by its ballistics until it hits or expires; registered as
// "actors.projectile".
#pragma once

#include "module/base/object_e.h"

class projectile_t : public object_e {
public:
    projectile_t();
};
