// The mini games' world: the range world's hunt with its level controller, HUD and hunter, and
// stand-ins of the targets a game sends out. Each stand-in is the real target class on a stack
// item of its own, never inited (it has no model), that records what the game asks of it.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "rules/targets/archery_target.h"
#include "rules/targets/bounce_target.h"
#include "rules/targets/deer_path_target.h"
#include "rules/targets/simple_path_target.h"
#include "tests/rules/ranges/range_world.h"

// Puts a target on a held item of its own, as the level's entity system would.
template <typename T>
class on_item_t : public T {
public:
    c_item_t handle = {};

    on_item_t()
    {
        handle.refs = 1;
        handle.flags = ci_resident | ci_held;   // held: never handed to the cache's list
        handle.data = static_cast<entity_base_t*>(this);
    }
};

// A path target that records its calls; started, it runs at once.
template <typename T>
class fake_path_t : public on_item_t<T> {
public:
    std::vector<std::string> calls;   // "reset", "start", "clear_hits", in order

    void reset() override
    {
        calls.push_back("reset");
        this->state = path_idle;
        this->requested_state = path_idle;
    }
    void start() override
    {
        calls.push_back("start");
        this->state = path_running;
        this->requested_state = path_running;
    }
    void clear_hits() override { calls.push_back("clear_hits"); }
    i32 runs() const
    {
        i32 n = 0;
        for (const std::string& call : calls) n += call == "start" ? 1 : 0;
        return n;
    }
};

using fake_eagle_t = fake_path_t<simple_path_target_t>;
using fake_deer_t = fake_path_t<deer_path_target_t>;

// An archery target whose close-up drawing is counted.
class fake_archery_t : public on_item_t<archery_target_t> {
public:
    std::vector<void*> closeups;   // the contexts it was drawn with
    void draw_closeup(void* context) override { closeups.push_back(context); }
};

// The level's hunt with a game of type T made in place, the module's host table bound.
template <typename T>
class mini_game_world_base_t : public range_world_t {
protected:
    void SetUp() override
    {
        range_world_t::SetUp();
        if (HasFatalFailure()) return;
        game_place.emplace();
        game().proc = world();
        level()->pause_minigame_clock(false);
        level()->minigame_shot_time = 10.0f;
        world()->world_timer()->delta = frame;
    }
    // The game goes first: it gives back the references it holds on the targets.
    void TearDown() override
    {
        if (game_place) game().destroy(0);
        game_place.reset();
        eagles.clear();
        deer.clear();
        archers.clear();
        bounces.clear();
        range_world_t::TearDown();
    }

    // Registers n new targets of a list.
    template <typename U>
    void add(std::deque<U>* targets, u32 n)
    {
        for (u32 i = 0; i < n; ++i) {
            targets->emplace_back();
            ASSERT_TRUE(game().register_target(&targets->back().handle));
        }
    }
    // Runs handler frames until the game's state is wanted; false after limit frames.
    bool run_until(u32 wanted, int limit = 64)
    {
        for (int i = 0; i < limit; ++i) {
            if (game().state == wanted && game().requested_state == wanted) return true;
            game().handler();
        }
        return game().state == wanted;
    }

    static constexpr f32 frame = 0.25f;   // s
    std::optional<T> game_place;
    T& game() { return *game_place; }
    // Made in the tests, once the host table is bound; a deque keeps each where it was made.
    std::deque<fake_eagle_t> eagles;
    std::deque<fake_deer_t> deer;
    std::deque<fake_archery_t> archers;
    std::deque<on_item_t<bounce_target_t>> bounces;
};
