/*
 * Cycles the range through its states by setting requested_state: entering a wave asks for play,
 * enough finished showings ask for the pause, and leaving the pause asks for the next wave. The
 * target's callback and the state methods share finished_count. Hits go to the level controller as
 * points and time units.
 */
#include "rules/ranges/archery_range.h"

#include "rules/level/level_ctrl.h"
#include "rules/targets/archery_target.h"

archery_range_t::archery_range_t() = default;

i32 archery_range_t::time_units(i32 points)
{
    // Highest threshold first: 60 fails the 100 test and returns 2.
    if (points >= 100) return 3;
    if (points >= 50) return 2;
    if (points >= 25) return 1;
    return 0;
}

void archery_range_t::on_target_finished(c_item_t*)
{
    ++finished_count;
}

void archery_range_t::on_minigame_hit(c_item_t*, f32 points, f32, const vec3* position)
{
    level_ctrl_t* controller = level_ctrl();
    if (!controller || !position) return;
    // The fraction is dropped before the tier is chosen: 49.9 becomes 49 and earns one unit.
    const i32 worth = static_cast<i32>(points);
    controller->eval_minigame_hit(worth, 1, time_units(worth), *position, true);
}

void archery_range_t::draw_closeup(void* context)
{
    (void)with_target<archery_target_t>(target_at(0),
                                        [context](archery_target_t* target) { target->draw_closeup(context); });
}

void archery_range_t::enter_state()
{
    mini_game_t::enter_state();
    if (state == mini_game_playing) {
        // A count left at two would request the pause again on the next update.
        finished_count = 0;
    } else if (state == mini_game_wave) {
        requested_state = mini_game_playing;
    } else if (state == mini_game_pause) {
        // Worked out in reals: a level past 12 would wrap round as an unsigned difference.
        f32 showing = archery_showing_base - static_cast<f32>(level);
        // Level 9 gives 12 - 9 = 3, raised to 5.
        if (showing < archery_showing_least) showing = archery_showing_least;
        (void)with_target<archery_target_t>(target_at(0),
                                            [showing](archery_target_t* target) { target->time_per_showing = showing; });
    }
}

void archery_range_t::update_state()
{
    mini_game_t::update_state();
    if (state == mini_game_playing && finished_count >= archery_wave_showings) requested_state = mini_game_pause;
}

void archery_range_t::leave_state()
{
    if (state == mini_game_idle || state == mini_game_pause) requested_state = mini_game_wave;
    mini_game_t::leave_state();
}
