// A deer-shaped target that moves along a path; registered as "mini_games.deer_path_target".
#pragma once

#include "tolv/entity.h"

class deer_path_target_t : public entity_t {
public:
    deer_path_target_t();
};
