// Where and how the hunter enters a level; registered as "player_start".
#pragma once

#include "tolv/entity.h"

class player_start_t : public entity_t {
public:
    player_start_t();
};
