// The eagle flak mini game, registered as "mini_games.eagle_flak": eagles fly their paths and drop
// bouncing pieces from the level's bounce target; the hunter shoots eagles and pieces, and a piece
// that explodes near him, or an eagle that comes close, costs points and time.
#pragma once

#include "rules/ranges/mini_game.h"
#include "rules/ranges/run_list.h"
#include "rules/ranges/shuffle_bag.h"
#include "tolv/randomizer.h"

// One eagle of the game.
struct eagle_record_t {
    c_item_t* target;   // the eagle's item; borrowed: the range's list holds its reference
    f32 drop_timer;     // s until the eagle drops its next piece
};

constexpr u32 eagle_flak_first_capacity = 12;     // eagle records of the first block
constexpr f32 eagle_label_distance = 500.0f;      // world units ahead of the hunter a miss shows

class eagle_flak_t : public mini_game_t {
public:
    eagle_record_t* eagles = nullptr;   // [eagles_capacity]: one per registered simple path target,
                                        //   in order; owned, host memory
    u32 eagles_capacity = 0;            // 0 until the first eagle, then 12, doubled when full
    u32 eagles_count = 0;               // used records
    run_list_t runs;                    // one node per eagle; an active node's data is its record
    shuffle_bag_t bag;                  // the order of the eagle indices
    u32 remaining = 0;                  // eagles still to finish in this wave
    c_item_t* bounce_target = nullptr;  // the registered bounce target; counted
    randomizer_t random;                // never seeded: the bag's seed, and so the order in which
                                        //   the eagles fly, is the same in every run

    // Init stages -11 (the range's) and 10 (the game's lists).
    static const entity_stages_t init_stages;

    eagle_flak_t();
    ~eagle_flak_t() override;

    const char* get_default_name() const override { return "eagle_flak"; }
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    // Stage 10 makes the run list and the bag over the eagles.
    i32 init(i32 stage) override;
    // Stage 0 calls every eagle back, drops the bounce target and gives the lists back before the
    // range releases its targets.
    void destroy(i32 stage) override;

    // An eagle shot down counts off and is made ready for the next wave.
    void on_target_finished(c_item_t* target) override;
    // An eagle that flew its path to the end is made ready again; it still counts.
    void on_target_removed(c_item_t* target) override;
    // An eagle scores 20 and a unit of time, a piece 5 and two units.
    void on_minigame_hit(c_item_t* target, f32 points, f32 distance, const vec3* position) override;
    // A piece exploding near the hunter, or an eagle coming close, costs 20 points and time: two
    // units for a piece, three for anything else. The hunter feels it, and the label shows ahead
    // of him.
    void on_target_missed(c_item_t* target) override;
    // The bounce target and the simple path targets (eagles) are taken by their default names;
    // every target joins the range's list first. False when the range refuses it (nothing kept),
    // or when no memory is left for an eagle's record (reported; the range still lists it).
    bool register_target(c_item_t* target) override;

    void enter_state() override;
    void update_state() override;
    void leave_state() override;

    // Where a miss shows its label: 500 units ahead of the hunter as the range faces (its yaw and
    // roll, level), or ahead of the range itself when the level has no avatar.
    vec3 miss_label_position() const;

private:
    void send_out(u32 k);
    void drop_pieces(f32 dt);
    bool bounce_in_flight() const;
    // The running node of an eagle's item, or null.
    run_node_t* node_of(const c_item_t* target) const;
    [[nodiscard]] bool append_eagle(c_item_t* target);
};
