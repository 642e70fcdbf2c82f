// The deer drive mini game, registered as "mini_games.deer_drive": each wave drives three to five
// deer along their courses; a buck scores its abnormal tines, a doe costs 50 points, and a wave ends
// when its count is done, sending more deer while it is not.
#pragma once

#include "rules/ranges/mini_game.h"
#include "rules/ranges/run_list.h"
#include "rules/ranges/shuffle_bag.h"
#include "tolv/randomizer.h"

// Deer of a wave: the least, and how many more may be drawn on top of it (below this).
constexpr u32 deer_drive_least = 3;
constexpr u32 deer_drive_extra = 3;

class deer_drive_t : public mini_game_t {
public:
    run_list_t runs;        // one node per registered target; the active ones hold the running
                            //   targets' items (borrowed from the range's list)
    shuffle_bag_t bag;      // the order of the registered targets' indices
    u32 remaining = 0;      // deer still to be dealt with in this wave
    randomizer_t random;    // the game's generator, seeded from the host at init stage 10

    // Init stages -11 (the range's) and 10 (the game's lists).
    static const entity_stages_t init_stages;

    deer_drive_t();

    const char* get_default_name() const override { return "deer_drive"; }
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    // Stage 10 seeds the game and makes the run list and the bag over the registered targets.
    i32 init(i32 stage) override;
    // Stage 0 gives the lists back before the range releases its targets.
    void destroy(i32 stage) override;

    // A deer that ran its course to the end, or was shot and lay down, counts off.
    void on_target_finished(c_item_t* target) override;
    // A doe that leaves its course counts off; a buck that escapes must be driven again.
    void on_target_removed(c_item_t* target) override;
    // A hit worth p scores p; a doe's -50 costs time too.
    void on_minigame_hit(c_item_t* target, f32 points, f32 distance, const vec3* position) override;

    void enter_state() override;
    void update_state() override;
    void leave_state() override;

private:
    void send_out(u32 k);
};
