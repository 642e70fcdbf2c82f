/*
 * Steps the games' states once per frame and raises the level after each pause. The steps ask for
 * a change through requested_state and the handler carries it out, leaving the old state before
 * entering the new one. Derived games override the steps and call these base parts from them.
 */
#include "rules/ranges/mini_game.h"

#include "module/base/game_world.h"
#include "module/module.h"
#include "rules/level/level_ctrl.h"
#include "rules/targets/target.h"

const entity_stages_t mini_game_t::init_stages = {2, {-11, 10}};

i32 mini_game_t::init(i32 stage)
{
    const i32 base = test_range_t::init(stage);
    if (base != 0) return base;
    if (stage == 10) {
        level = 1;
        state = mini_game_idle;
        requested_state = mini_game_playing;
    }
    return 0;
}

void mini_game_t::handler()
{
    test_range_t::handler();
    if (requested_state != state) {
        leave_state();   // still in the old state; it may request another
        state = requested_state;
        enter_state();
    }
    update_state();
    const game_world_t* world = game_world_of(proc);
    // Taken off after the update, so expiry is seen one call later: with 0.5 s frames the fourth
    // call of a pause reaches 0, the fifth requests play and the sixth leaves.
    pause_time -= world ? world->frame_time() : 0.0f;
}

void mini_game_t::enter_state()
{
    if (state != mini_game_pause) return;
    if (level_ctrl_t* controller = level_ctrl()) controller->pause_minigame_clock(true);
    pause_time = mini_game_pause_time;
    if (game_bridge_t* bridge = game_world_bridge(proc))
        bridge->flash_color(mini_game_flash_colour, mini_game_flash_in, mini_game_flash_out);
}

void mini_game_t::update_state()
{
    if (state == mini_game_pause && pause_time <= 0.0f) requested_state = mini_game_playing;
}

void mini_game_t::leave_state()
{
    if (state != mini_game_pause) return;
    level_ctrl_t* controller = level_ctrl();
    if (controller) controller->pause_minigame_clock(false);
    // Raised before it is passed on, so targets and controller receive the same new level.
    ++level;
    each_target([](target_t* target, u32 new_level) { target->set_level(new_level); }, level);
    if (controller) controller->mini_game_level_progression(static_cast<i32>(level));
}

u32 mini_game_t::begin_deal(shuffle_bag_t* bag, u32 k)
{
    bag->shuffle(0);
    bag->cursor = 0;
    // A bag of 5 asked for 7 deals 5.
    return k < bag->count ? k : bag->count;
}
