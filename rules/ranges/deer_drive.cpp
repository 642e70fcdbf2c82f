#include "rules/ranges/deer_drive.h"

#include "module/base/host_table.h"
#include "rules/level/level_ctrl.h"
#include "rules/targets/deer_path_target.h"

const entity_stages_t deer_drive_t::init_stages = {2, {-11, 10}};

deer_drive_t::deer_drive_t() = default;

i32 deer_drive_t::init(i32 stage)
{
    if (const i32 base = mini_game_t::init(stage)) return base;
    if (stage != 10) return 0;
    random.seed(static_cast<u32>(static_cast<i32>(static_cast<double>(host->sys_rand()) * mini_game_seed_bound)));
    if (!runs.create(targets_count)) return 0;
    if (!bag.create(targets_count, random.below(mini_game_seed_bound))) runs.release();
    return 0;
}

void deer_drive_t::destroy(i32 stage)
{
    if (stage == 0) {
        runs.release();
        bag.release();
    }
    mini_game_t::destroy(stage);
}

void deer_drive_t::on_target_finished(c_item_t* target)
{
    (void)runs.remove(target);
    count_down(&remaining);
}

void deer_drive_t::on_target_removed(c_item_t* target)
{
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
    controller->eval_minigame_hit(worth, 1, worth < 0 ? -1 : 1, *position, true);
}

void deer_drive_t::enter_state()
{
    mini_game_t::enter_state();
    if (state != mini_game_wave) return;
    send_out(remaining);
    requested_state = mini_game_playing;
}

void deer_drive_t::update_state()
{
    mini_game_t::update_state();
    if (state != mini_game_playing) return;
    if (remaining == 0)
        requested_state = mini_game_pause;
    else if (!runs.first())
        requested_state = mini_game_wave;
}

void deer_drive_t::leave_state()
{
    if (state == mini_game_idle || state == mini_game_pause) {
        remaining = deer_drive_least + random.below(deer_drive_extra);
        requested_state = mini_game_wave;
    }
    mini_game_t::leave_state();
}

void deer_drive_t::send_out(u32 k)
{
    const u32 dealt = begin_deal(&bag, k);
    for (u32 i = 0; i < dealt; ++i) {
        u32 index = 0;
        if (!bag.draw(&index)) break;
        c_item_t* target = target_at(index);
        if (send_path_target(target, [](path_target_t*) {})) (void)runs.take(target);
    }
}
