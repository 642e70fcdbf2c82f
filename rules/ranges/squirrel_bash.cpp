#include "rules/ranges/squirrel_bash.h"

#include "module/base/host_table.h"
#include "rules/level/level_ctrl.h"

const entity_stages_t squirrel_bash_t::init_stages = {2, {-11, 10}};

squirrel_bash_t::squirrel_bash_t() = default;

i32 squirrel_bash_t::init(i32 stage)
{
    if (const i32 base = mini_game_t::init(stage)) return base;
    if (stage != 10) return 0;
    random.seed(static_cast<u32>(static_cast<i32>(static_cast<double>(host->sys_rand()) * mini_game_seed_bound)));
    if (!runs.create(targets_count)) return 0;
    if (!bag.create(targets_count, random.below(mini_game_seed_bound))) runs.release();
    return 0;
}

void squirrel_bash_t::destroy(i32 stage)
{
    if (stage == 0) {
        runs.release();
        bag.release();
    }
    mini_game_t::destroy(stage);
}

void squirrel_bash_t::on_target_finished(c_item_t* target)
{
    (void)runs.remove(target);
    count_down(&remaining);
}

void squirrel_bash_t::on_target_removed(c_item_t* target)
{
    (void)runs.remove(target);
}

void squirrel_bash_t::on_minigame_hit(c_item_t*, f32 points, f32, const vec3* position)
{
    level_ctrl_t* controller = level_ctrl();
    if (!controller || !position) return;
    controller->eval_minigame_hit(squirrel_bash_points, 1, points < 0.0f ? -1 : 1, *position, true);
}

void squirrel_bash_t::enter_state()
{
    mini_game_t::enter_state();
    if (state != mini_game_wave) return;
    send_out(remaining);
    requested_state = mini_game_playing;
}

void squirrel_bash_t::update_state()
{
    mini_game_t::update_state();
    if (state != mini_game_playing) return;
    if (remaining == 0)
        requested_state = mini_game_pause;
    else if (!runs.first())
        requested_state = mini_game_wave;
}

void squirrel_bash_t::leave_state()
{
    if (state == mini_game_idle || state == mini_game_pause) {
        remaining = squirrel_bash_wave;
        speed += squirrel_bash_speed_step;
        requested_state = mini_game_wave;
    }
    mini_game_t::leave_state();
}

void squirrel_bash_t::send_out(u32 k)
{
    const u32 dealt = begin_deal(&bag, k);
    for (u32 i = 0; i < dealt; ++i) {
        u32 index = 0;
        if (!bag.draw(&index)) break;
        c_item_t* target = target_at(index);
        const f32 scale = speed;
        if (send_path_target(target, [scale](path_target_t* squirrel) { squirrel->time_scale = scale; }))
            (void)runs.take(target);
    }
}
