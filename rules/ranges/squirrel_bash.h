// The squirrel bash mini game; registered as "mini_games.squirrel_bash".
#pragma once

#include "tolv/entity.h"

class squirrel_bash_t : public entity_t {
public:
    squirrel_bash_t();
};
