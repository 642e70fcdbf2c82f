// The common ground of the mini games whose targets run courses and come back: deer drive and
// squirrel bash. Each wave deals `remaining` targets out of a shuffled bag; a wave that still
// counts targets when none is running sends the rest out again, and one whose count is done
// pauses before the next.
#pragma once

#include "rules/ranges/mini_game.h"
#include "rules/ranges/run_list.h"
#include "rules/ranges/shuffle_bag.h"
#include "tolv/randomizer.h"

class path_target_t;

class course_game_t : public mini_game_t {
public:
    run_list_t runs;        // one node per registered target; the active ones hold the running
                            //   targets' items (borrowed from the range's list)
    shuffle_bag_t bag;      // the order of the registered targets' indices
    u32 remaining = 0;      // targets still to be dealt with in this wave
    randomizer_t random;    // the game's generator, seeded from the host at init stage 10

    // Init stages -11 (the range's) and 10 (the game's lists).
    static const entity_stages_t init_stages;

    const entity_stages_t* get_init_list() const override { return &init_stages; }
    // Stage 10 seeds the game and makes the run list and the bag over the registered targets.
    i32 init(i32 stage) override;
    // Stage 0 gives the lists back before the range releases its targets.
    void destroy(i32 stage) override;

    // A target that ran its course to the end, or was shot and lay down, counts off.
    void on_target_finished(c_item_t* target) override;

    // A wave sends out what it still counts, then plays; play pauses when the count is done and
    // deals again when every target sent is back.
    void enter_state() override;
    void update_state() override;

protected:
    course_game_t() = default;

    // Sets up a target about to be sent out (its speed, say); nothing by default.
    virtual void tune(path_target_t* target);

private:
    void send_out(u32 k);
};
