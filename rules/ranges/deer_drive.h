// The deer drive mini game; registered as "mini_games.deer_drive".
#pragma once

#include "rules/ranges/mini_game.h"

class deer_drive_t : public mini_game_t {
public:
    deer_drive_t();

    // A hit scores nothing in this game.
    void on_minigame_hit(c_item_t*, f32, f32, const vec3*) override {}
};
