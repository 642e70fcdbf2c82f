/*
 * Scores the deer and sets the size of each new wave, leaving dealing and pausing to the base.
 */
#include "rules/ranges/deer_drive.h"

#include "rules/level/level_ctrl.h"
#include "rules/targets/deer_path_target.h"

deer_drive_t::deer_drive_t() = default;

void deer_drive_t::on_target_removed(c_item_t* target)
{
    // Stays false for a target that does not load or is of another type, which then counts off
    // like a doe.
    bool buck = false;
    (void)with_target<deer_path_target_t>(target, [&buck](deer_path_target_t* deer) { buck = deer->is_buck; });
    if (!buck) count_down(&remaining);
    (void)runs.remove(target);
}

void deer_drive_t::on_minigame_hit(c_item_t*, f32 points, f32, const vec3* position)
{
    level_ctrl_t* controller = level_ctrl();
    if (!controller || !position) return;
    const i32 worth = static_cast<i32>(points);
    // The cast above drops the fraction, so points of -0.5 give a worth of 0 and a time unit of
    // +1.
    controller->eval_minigame_hit(worth, 1, worth < 0 ? -1 : 1, *position, true);
}

void deer_drive_t::leave_state()
{
    if (state == mini_game_idle || state == mini_game_pause) {
        remaining = deer_drive_least + random.below(deer_drive_extra);
        requested_state = mini_game_wave;
    }
    mini_game_t::leave_state();
}
