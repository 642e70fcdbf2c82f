// A bouncing target; registered as "mini_games.bounce_target".
#pragma once

#include "tolv/entity.h"

class bounce_target_t : public entity_t {
public:
    bounce_target_t();
};
