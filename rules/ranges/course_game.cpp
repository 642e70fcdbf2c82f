/*
 * Runs the waves of a game whose targets come back from their courses. Init builds the run list
 * and the bag; entering a wave draws bag indices, looks up the registered targets and gives each
 * one that starts a run node. Finished targets leave the list and the count, and the per-frame
 * update reads both to choose the next state.
 */
#include "rules/ranges/course_game.h"

#include "module/base/host_table.h"
#include "rules/targets/path_target.h"

const entity_stages_t course_game_t::init_stages = {2, {-11, 10}};

i32 course_game_t::init(i32 stage)
{
    if (const i32 base = mini_game_t::init(stage)) return base;
    if (stage != 10) return 0;
    random.seed(static_cast<u32>(static_cast<i32>(static_cast<double>(host->sys_rand()) * mini_game_seed_bound)));
    if (!runs.create(targets_count)) return 0;
    if (!bag.create(targets_count, random.below(mini_game_seed_bound))) runs.release();
    return 0;
}

void course_game_t::destroy(i32 stage)
{
    if (stage == 0) {
        runs.release();
        bag.release();
    }
    mini_game_t::destroy(stage);
}

void course_game_t::on_target_finished(c_item_t* target)
{
    (void)runs.remove(target);
    count_down(&remaining);
}

void course_game_t::enter_state()
{
    mini_game_t::enter_state();
    if (state != mini_game_wave) return;
    // A wave requested from play keeps its count: with remaining at 2 and no runner left, two more
    // targets are dealt.
    send_out(remaining);
    requested_state = mini_game_playing;
}

void course_game_t::update_state()
{
    mini_game_t::update_state();
    if (state != mini_game_playing) return;
    // The count is tested first, so a finished wave pauses even while some targets still run.
    if (remaining == 0)
        requested_state = mini_game_pause;
    else if (!runs.first())
        requested_state = mini_game_wave;
}

void course_game_t::tune(path_target_t*) {}

void course_game_t::send_out(u32 k)
{
    const u32 dealt = begin_deal(&bag, k);
    for (u32 i = 0; i < dealt; ++i) {
        u32 index = 0;
        if (!bag.draw(&index)) break;
        c_item_t* target = target_at(index);
        if (send_path_target(target, [this](path_target_t* t) { tune(t); })) (void)runs.take(target);
    }
}
