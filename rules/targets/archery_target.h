// An archery target; registered as "mini_games.archery_target".
#pragma once

#include "tolv/entity.h"

class archery_target_t : public entity_t {
public:
    archery_target_t();
};
