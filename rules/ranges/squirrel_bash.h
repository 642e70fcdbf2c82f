// The squirrel bash mini game; registered as "mini_games.squirrel_bash".
#pragma once

#include "rules/ranges/mini_game.h"

class squirrel_bash_t : public mini_game_t {
public:
    squirrel_bash_t();

    // A hit scores nothing in this game.
    void on_minigame_hit(c_item_t*, f32, f32, const vec3*) override {}
};
