// A target that moves along a path; registered as "mini_games.simple_path_target".
#pragma once

#include "tolv/entity.h"

class simple_path_target_t : public entity_t {
public:
    simple_path_target_t();
};
