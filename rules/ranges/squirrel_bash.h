// The squirrel bash mini game, registered as "mini_games.squirrel_bash": each wave sends ten
// squirrels along their paths, every wave a little faster; a hit scores 10.
#pragma once

#include "rules/ranges/mini_game.h"
#include "rules/ranges/run_list.h"
#include "rules/ranges/shuffle_bag.h"
#include "tolv/randomizer.h"

constexpr u32 squirrel_bash_wave = 10;          // squirrels a wave deals with
constexpr f32 squirrel_bash_speed_step = 0.2f;  // time scale every wave adds
constexpr i32 squirrel_bash_points = 10;        // points of any hit

class squirrel_bash_t : public mini_game_t {
public:
    run_list_t runs;        // one node per registered target; the active ones hold the running
                            //   targets' items (borrowed from the range's list)
    shuffle_bag_t bag;      // the order of the registered targets' indices
    u32 remaining = 0;      // squirrels still to be dealt with in this wave
    randomizer_t random;    // the game's generator, seeded from the host at init stage 10
    f32 speed = 1.0f;       // time scale of every squirrel sent out; the first wave runs at 1.2

    // Init stages -11 (the range's) and 10 (the game's lists).
    static const entity_stages_t init_stages;

    squirrel_bash_t();

    const char* get_default_name() const override { return "squirrel_bash"; }
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    // Stage 10 seeds the game and makes the run list and the bag over the registered targets.
    i32 init(i32 stage) override;
    // Stage 0 gives the lists back before the range releases its targets.
    void destroy(i32 stage) override;

    // A squirrel that finished counts off.
    void on_target_finished(c_item_t* target) override;
    // A squirrel that escaped runs no more but still counts: it is sent again.
    void on_target_removed(c_item_t* target) override;
    // Any hit scores 10; one worth less than nothing costs time.
    void on_minigame_hit(c_item_t* target, f32 points, f32 distance, const vec3* position) override;

    void enter_state() override;
    void update_state() override;
    void leave_state() override;

private:
    void send_out(u32 k);
};
