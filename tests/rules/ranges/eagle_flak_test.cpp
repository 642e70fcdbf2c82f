// Eagle flak: the eagles and the bounce target taken by their default names, the size of a wave
// by the level, the eagles' speed and drop rhythm, the end of a wave, and the scores of hits and
// misses with the miss label ahead of the hunter.
#include "rules/ranges/eagle_flak.h"

#include "tests/rules/ranges/mini_game_world.h"

namespace {

using eagle_flak_world_t = mini_game_world_base_t<eagle_flak_t>;

TEST_F(eagle_flak_world_t, targets_are_taken_by_their_default_names)
{
    add(&eagles, 2);
    add(&bounces, 1);
    add(&deer, 1);   // no eagle: a deer path target is not a simple one
    EXPECT_EQ(game().targets_count, 4u);
    ASSERT_EQ(game().eagles_count, 2u);
    EXPECT_EQ(game().eagles[0].target, &eagles[0].handle);
    EXPECT_EQ(game().eagles[1].target, &eagles[1].handle);
    EXPECT_EQ(game().bounce_target, &bounces[0].handle);
    EXPECT_EQ(bounces[0].handle.refs, 3);   // its own, the range's list and the game's
    EXPECT_EQ(eagles[0].handle.refs, 2);    // its own and the range's list
    game().destroy(0);
    EXPECT_EQ(game().bounce_target, nullptr);
    EXPECT_EQ(bounces[0].handle.refs, 1);
    EXPECT_EQ(eagles[0].handle.refs, 1);
}

// The thirteenth eagle doubles the records; running nodes follow the block.
TEST_F(eagle_flak_world_t, the_13th_eagle_doubles_the_records_and_running_ones_follow)
{
    add(&eagles, 12);
    ASSERT_EQ(game().eagles_capacity, 12u);
    ASSERT_EQ(game().init(10), 0);
    ASSERT_NE(game().runs.take(&game().eagles[5]), nullptr);
    add(&eagles, 1);
    EXPECT_EQ(game().eagles_capacity, 24u);
    EXPECT_EQ(game().eagles_count, 13u);
    ASSERT_NE(game().runs.first(), nullptr);
    EXPECT_EQ(game().runs.first()->data, &game().eagles[5]);
    EXPECT_EQ(game().eagles[5].target, &eagles[5].handle);
}

// A wave sends min(level, eagles - 1): one eagle always stays home. The level has advanced when
// the wave is set up.
TEST_F(eagle_flak_world_t, a_wave_sends_the_level_but_leaves_one_eagle_home)
{
    struct case_t {
        const char* name;
        u32 eagles;
        u32 level_before;   // the level-up pause is left at this level
        u32 sent;
    };
    const case_t cases[] = {
        {"4_eagles_level_5", 4, 4, 3},
        {"4_eagles_level_2", 4, 1, 2},
        {"1_eagle", 1, 4, 0},
        {"no_eagle", 0, 4, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        game().destroy(0);
        eagles.clear();
        game_place.emplace();
        game().proc = world();
        add(&eagles, c.eagles);
        ASSERT_EQ(game().init(10), 0);
        game().level = c.level_before;
        game().state = mini_game_pause;
        game().requested_state = mini_game_playing;
        game().handler();   // leaves the pause: level up, the wave is set up and sent
        EXPECT_EQ(game().level, c.level_before + 1);
        EXPECT_EQ(game().remaining, c.sent);
        EXPECT_EQ(game().runs.active_count(), c.sent);
        u32 started = 0;
        for (fake_eagle_t& eagle : eagles) {
            if (eagle.runs() == 0) continue;
            ++started;
            // 0.1 x level + 0.6 r + 0.7
            const f32 least = 0.1f * static_cast<f32>(game().level) + 0.7f;
            EXPECT_GE(eagle.time_scale, least);
            EXPECT_LE(eagle.time_scale, least + 0.6f);
        }
        EXPECT_EQ(started, c.sent);
        for (run_node_t* node = game().runs.first(); node; node = game().runs.next(node)) {
            const auto* record = static_cast<const eagle_record_t*>(node->data);
            const f32 scale = static_cast<fake_eagle_t*>(static_cast<entity_base_t*>(record->target->data))->time_scale;
            EXPECT_GE(record->drop_timer, 4.0f / scale);   // (r + 4) / time scale
            EXPECT_LE(record->drop_timer, 5.0f / scale);
        }
    }
}

// Without eagles nothing runs: the wave is done at once, and with no piece in flight the game
// goes to its pause.
TEST_F(eagle_flak_world_t, without_eagles_a_wave_is_done_at_once)
{
    ASSERT_EQ(game().init(10), 0);
    game().handler();   // the start: a wave of none
    EXPECT_EQ(game().remaining, 0u);
    game().handler();   // sent, and done in the same frame
    EXPECT_EQ(game().state, mini_game_playing);
    EXPECT_EQ(game().requested_state, mini_game_pause);
}

// An eagle whose drop timer runs out while it flies drops a piece from where it is, at its speed,
// and waits (2 r + 4) / its time scale for the next; without a bounce target it only keeps that
// rhythm. An eagle that does not fly keeps its timer run down.
TEST_F(eagle_flak_world_t, a_flying_eagle_drops_a_piece_when_its_timer_runs_out)
{
    add(&eagles, 2);
    ASSERT_EQ(game().init(10), 0);
    ASSERT_TRUE(run_until(mini_game_playing));
    ASSERT_EQ(game().runs.active_count(), 1u);
    auto* record = static_cast<eagle_record_t*>(game().runs.first()->data);
    auto* eagle = static_cast<fake_eagle_t*>(static_cast<entity_base_t*>(record->target->data));
    eagle->time_scale = 2.0f;
    eagle->current_position = vec3{100.0f, 300.0f, -50.0f};
    eagle->velocity = vec3{0.0f, 0.0f, -400.0f};

    record->drop_timer = 0.1f;
    game().handler();   // no bounce target: nothing to launch
    EXPECT_GE(record->drop_timer, 2.0f);   // (2 r + 4) / 2
    EXPECT_LE(record->drop_timer, 3.0f);

    add(&bounces, 1);
    on_item_t<bounce_target_t>& bounce = bounces[0];
    bounce.proc = world();
    ASSERT_EQ(bounce.init(0), 0);   // forty pieces, without a model
    record->drop_timer = 0.1f;
    game().handler();
    ASSERT_EQ(bounce.runs.active_count(), 1u);
    const auto* piece = static_cast<const bounce_piece_t*>(bounce.runs.first()->data);
    EXPECT_EQ(piece->position, eagle->current_position);
    EXPECT_EQ(piece->velocity, eagle->velocity);

    eagle->state = path_dying;
    record->drop_timer = 0.1f;
    game().handler();
    EXPECT_FLOAT_EQ(record->drop_timer, 0.1f - frame);
    EXPECT_EQ(bounce.runs.active_count(), 1u);
}

// A wave whose eagles are all done waits for the last piece to come down before its pause.
TEST_F(eagle_flak_world_t, the_wave_ends_when_no_piece_is_in_flight)
{
    add(&eagles, 2);
    add(&bounces, 1);
    on_item_t<bounce_target_t>& bounce = bounces[0];
    bounce.proc = world();
    ASSERT_EQ(bounce.init(0), 0);
    ASSERT_EQ(game().init(10), 0);
    ASSERT_TRUE(run_until(mini_game_playing));
    const vec3 from{0.0f, 0.0f, 0.0f};
    ASSERT_TRUE(bounce.launch(&from, &from));
    game().remaining = 0;
    game().handler();
    EXPECT_EQ(game().requested_state, mini_game_playing);
    bounce.clear_hits();   // every piece back in the pool
    game().handler();
    EXPECT_EQ(game().requested_state, mini_game_pause);
}

TEST_F(eagle_flak_world_t, an_eagle_ends_its_run_only_while_it_runs)
{
    add(&eagles, 3);
    ASSERT_EQ(game().init(10), 0);
    ASSERT_TRUE(run_until(mini_game_playing));
    game().remaining = 2;
    fake_eagle_t* running = nullptr;
    fake_eagle_t* home = nullptr;
    for (fake_eagle_t& eagle : eagles) (eagle.runs() > 0 ? running : home) = &eagle;
    ASSERT_NE(running, nullptr);
    ASSERT_NE(home, nullptr);

    game().on_target_finished(&home->handle);   // not running: nothing
    game().on_target_removed(&home->handle);
    EXPECT_EQ(game().remaining, 2u);
    EXPECT_TRUE(home->calls.empty());

    running->calls.clear();
    game().on_target_removed(&running->handle);   // escaped: made ready, still counts
    EXPECT_EQ(running->calls, std::vector<std::string>{"reset"});
    EXPECT_EQ(game().remaining, 2u);
    EXPECT_EQ(game().runs.active_count(), 0u);

    ASSERT_NE(game().runs.take(&game().eagles[0]), nullptr);
    game().eagles[0].target = &running->handle;
    running->calls.clear();
    game().on_target_finished(&running->handle);   // shot down: made ready, counts off
    EXPECT_EQ(running->calls, std::vector<std::string>{"reset"});
    EXPECT_EQ(game().remaining, 1u);
    EXPECT_EQ(game().runs.active_count(), 0u);
}

TEST_F(eagle_flak_world_t, hits_and_misses_score_by_what_reported_them)
{
    ASSERT_NE(level()->hunter_voice, nullptr);
    add(&eagles, 1);
    add(&bounces, 1);
    struct case_t {
        const char* name;
        bool miss;
        c_item_t* target;
        i32 score;
        f32 time;
        f32 hits;
    };
    const case_t cases[] = {
        {"eagle_hit", false, &eagles[0].handle, 20, 10.0f, 1.0f},
        {"piece_hit", false, &bounces[0].handle, 5, 20.0f, 1.0f},
        {"piece_miss", true, &bounces[0].handle, -20, -20.0f, 0.0f},
        {"eagle_miss", true, &eagles[0].handle, -20, -30.0f, 0.0f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        level()->score = 0;
        level()->time_left = 100.0f;
        level()->hits = 0.0f;
        level()->minigame_hit_counted = 0;
        const vec3 at{0.0f, 0.0f, 0.0f};
        bridge()->flash_colour = 0;
        if (c.miss)
            game().on_target_missed(c.target);
        else
            game().on_minigame_hit(c.target, 99.0f, 900.0f, &at);
        EXPECT_EQ(bridge()->flash_colour != 0, c.miss);   // the hunter feels a miss
        EXPECT_EQ(level()->score, c.score);
        EXPECT_FLOAT_EQ(level()->time_left, 100.0f + c.time);
        EXPECT_EQ(level()->hits, c.hits);
    }
}

// The label stands 500 units ahead of the hunter as the range faces; the range's pitch does not
// tilt it.
TEST_F(eagle_flak_world_t, a_miss_shows_its_label_ahead_of_the_hunter)
{
    const object_e* hunter = dynamic_cast<const object_e*>(entity_of(bridge()->get(slot_avatar)));
    ASSERT_NE(hunter, nullptr);
    const vec3 at = hunter->position;
    struct case_t {
        const char* name;
        vec3 angles;
        vec3 offset;
    };
    const case_t cases[] = {
        {"facing_minus_z", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -500.0f}},
        {"turned_round", {0.0f, 180.0f, 0.0f}, {0.0f, 0.0f, 500.0f}},
        {"pitched", {45.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -500.0f}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        game().angles = c.angles;
        const vec3 label = game().miss_label_position();
        EXPECT_NEAR(label.x, at.x + c.offset.x, 1e-2f);
        EXPECT_NEAR(label.y, at.y + c.offset.y, 1e-2f);
        EXPECT_NEAR(label.z, at.z + c.offset.z, 1e-2f);
    }
}

}  // namespace
