// The archery range mini game; registered as "mini_games.archery_range".
#pragma once

#include "rules/ranges/mini_game.h"

class archery_range_t : public mini_game_t {
public:
    archery_range_t();

    // A hit scores nothing in this game.
    void on_minigame_hit(c_item_t*, f32, f32, const vec3*) override {}
};
