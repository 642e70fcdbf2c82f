// What the four mini games share on top of the range: a level counter, a small state machine
// run from the handler, the timed level-up pause and the hand-over of each new level to the
// level controller. Not registered by itself; each game derives from it.
#pragma once

#include "module/base/cache_item.h"
#include "rules/ranges/shuffle_bag.h"
#include "rules/ranges/test_range.h"
#include "rules/targets/path_target.h"
#include "tolv/entity_base.h"

// States of a mini game. A wave runs 0 -> 2 -> 1 -> 3 -> 2 -> 1 -> 3 ...
constexpr u32 mini_game_idle = 0;      // not started
constexpr u32 mini_game_playing = 1;   // the wave's targets are out
constexpr u32 mini_game_wave = 2;      // start of a wave
constexpr u32 mini_game_pause = 3;     // level-up pause

constexpr f32 mini_game_pause_time = 2.0f;          // s of the level-up pause
constexpr u32 mini_game_flash_colour = 0xff000000u; // opaque black
constexpr f32 mini_game_flash_in = 1.0f;            // s
constexpr f32 mini_game_flash_out = 1.0f;           // s
constexpr u32 mini_game_seed_bound = 20000;         // seeds drawn for a game and its bag: below this

class mini_game_t : public test_range_t {
public:
    u32 level = 0;             // current level of the game; 1 from init stage 10 on
    u32 state = mini_game_idle;   // mini_game_* state
    u32 requested_state = mini_game_idle;   // state the next handler call switches to
    f32 pause_time = 0.0f;     // s left in the level-up pause; every frame takes its time off

    // Init stages -11 (the range's) and 10 (the game's start).
    static const entity_stages_t init_stages;

    const entity_stages_t* get_init_list() const override { return &init_stages; }
    // Stage 10: level 1, state 0 and state 1 requested, so that the first handler call starts.
    i32 init(i32 stage) override;
    // Every frame: a requested state is left and entered, the state is updated, and the frame
    // time comes off the pause.
    void handler() override;
    // Each game scores its own targets' hits.
    void on_minigame_hit(c_item_t* target, f32 points, f32 distance, const vec3* position) override = 0;

    // The state machine's steps; each game runs these base parts at the point it chooses.
    // Entering the pause stops the mini-game clock, starts the 2.0 s pause and the black flash.
    virtual void enter_state();
    // In the pause, an expired pause (0 included) requests the playing state.
    virtual void update_state();
    // Leaving the pause restarts the clock and advances the level on every target and on the
    // level controller.
    virtual void leave_state();

protected:
    // Runs visit(T*) on the entity of a target's item, made resident and locked meanwhile. False,
    // nothing run, for no item, a target that does not load or an entity that is no T.
    template <typename T, typename F>
    static bool with_target(c_item_t* target, F&& visit);
    // The registered target at index, or null past the list.
    c_item_t* target_at(u32 index) const { return index < targets_count ? targets[index] : nullptr; }
    // Takes one off a wave's count; a count at 0 stays there, so that a stray report never
    // turns it into an endless wave.
    static void count_down(u32* remaining) { *remaining -= *remaining > 0 ? 1u : 0u; }
    // Readies the bag for a wave: reshuffled from its first place, the cursor back at it. Answers
    // how many of k targets it can deal: no more than it holds.
    static u32 begin_deal(shuffle_bag_t* bag, u32 k);
    // Sends a path target on its run: reset, start and clear_hits, in this order, then tune(path)
    // gives it what the game sets. False, nothing sent, when the item does not load or is no path
    // target.
    template <typename F>
    static bool send_path_target(c_item_t* target, F&& tune);
};

template <typename T, typename F>
bool mini_game_t::with_target(c_item_t* target, F&& visit)
{
    if (!target) return false;
    auto* entity = static_cast<entity_base_t*>(cache_item_lock(target));
    if (!entity) return false;
    T* typed = dynamic_cast<T*>(entity);
    if (typed) visit(typed);
    cache_item_unlock(target);
    return typed != nullptr;
}

template <typename F>
bool mini_game_t::send_path_target(c_item_t* target, F&& tune)
{
    return with_target<path_target_t>(target, [&](path_target_t* path) {
        path->reset();
        path->start();
        path->clear_hits();
        tune(path);
    });
}
