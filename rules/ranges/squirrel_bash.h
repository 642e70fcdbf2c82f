// The squirrel bash mini game, registered as "mini_games.squirrel_bash": each wave sends ten
// squirrels along their paths, every wave a little faster; a hit scores 10.
#pragma once

#include "rules/ranges/course_game.h"

constexpr u32 squirrel_bash_wave = 10;          // squirrels a wave deals with
constexpr f32 squirrel_bash_speed_step = 0.2f;  // time scale every wave adds
constexpr i32 squirrel_bash_points = 10;        // points of any hit

class squirrel_bash_t : public course_game_t {
public:
    f32 speed = 1.0f;       // time scale of every squirrel sent out; the first wave runs at 1.2

    squirrel_bash_t();

    const char* get_default_name() const override { return "squirrel_bash"; }
    // A squirrel that escaped runs no more but still counts: it is sent again.
    void on_target_removed(c_item_t* target) override;
    // Any hit scores 10; one worth less than nothing costs time.
    void on_minigame_hit(c_item_t* target, f32 points, f32 distance, const vec3* position) override;

    // Out of the idle state or a pause: a new wave of ten, a step faster.
    void leave_state() override;

protected:
    // Every squirrel of the wave runs at the wave's speed.
    void tune(path_target_t* squirrel) override;
};
