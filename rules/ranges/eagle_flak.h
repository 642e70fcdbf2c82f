// The eagle flak mini game; registered as "mini_games.eagle_flak".
#pragma once

#include "tolv/entity.h"

class eagle_flak_t : public entity_t {
public:
    eagle_flak_t();
};
