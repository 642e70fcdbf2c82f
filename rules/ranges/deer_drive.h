// The deer drive mini game; registered as "mini_games.deer_drive".
#pragma once

#include "tolv/entity.h"

class deer_drive_t : public entity_t {
public:
    deer_drive_t();
};
