// The eagle flak mini game; registered as "mini_games.eagle_flak".
#pragma once

#include "rules/ranges/mini_game.h"

class eagle_flak_t : public mini_game_t {
public:
    eagle_flak_t();

    // A hit scores nothing in this game.
    void on_minigame_hit(c_item_t*, f32, f32, const vec3*) override {}
};
