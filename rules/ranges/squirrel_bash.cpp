/*
 * Scores the squirrels and sets the size and speed of each new wave, leaving dealing and pausing
 * to the base. A removed squirrel leaves the run list but still counts.
 */
#include "rules/ranges/squirrel_bash.h"

#include "rules/level/level_ctrl.h"
#include "rules/targets/path_target.h"

squirrel_bash_t::squirrel_bash_t() = default;

void squirrel_bash_t::on_target_removed(c_item_t* target)
{
    (void)runs.remove(target);
}

void squirrel_bash_t::on_minigame_hit(c_item_t*, f32 points, f32, const vec3* position)
{
    level_ctrl_t* controller = level_ctrl();
    if (!controller || !position) return;
    // Only the sign of the points matters here; 0 counts as positive.
    controller->eval_minigame_hit(squirrel_bash_points, 1, points < 0.0f ? -1 : 1, *position, true);
}

void squirrel_bash_t::leave_state()
{
    if (state == mini_game_idle || state == mini_game_pause) {
        remaining = squirrel_bash_wave;
        // Raised once per new wave; a wave sent out again from play keeps its speed.
        speed += squirrel_bash_speed_step;
        requested_state = mini_game_wave;
    }
    mini_game_t::leave_state();
}

void squirrel_bash_t::tune(path_target_t* squirrel)
{
    squirrel->time_scale = speed;
}
