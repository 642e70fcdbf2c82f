// The archery range mini game; registered as "mini_games.archery_range".
#pragma once

#include "tolv/entity.h"

class archery_range_t : public entity_t {
public:
    archery_range_t();
};
