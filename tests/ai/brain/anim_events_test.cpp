#include "tests/ai/brain/brain_model.h"

namespace {

class ai_animal_events_t : public brain_model_t {
protected:
    // The behaviour the model's channel runs now, -1 none.
    i32 model_playing(u32 channel) const
    {
        const pba_node_t* n = inst()->channels[channel].current;
        return n ? n->behavior : -1;
    }
};

// The limp layer starts again at each end while the animal limps, and stops once it does not.
TEST_F(ai_animal_events_t, a_limp_loops_while_limping)
{
    ASSERT_EQ(inst()->set_behavior(bm_limp, 3, false), pba_ok);
    set().channels[3].behaviour = bm_limp;
    animal->state |= ai_simple_limping;
    run(8.0);                                   // several lengths of the limp
    EXPECT_EQ(set().channels[3].behaviour, bm_limp);
    EXPECT_EQ(model_playing(3), bm_limp);
    animal->state &= static_cast<u8>(~ai_simple_limping);
    run(8.0);
    EXPECT_EQ(set().channels[3].behaviour, -1);
}

// Without a queued behaviour the end of the body channel ticks the brain (outside a world its
// clock reads 0), unless the animal is dead or out of play.
TEST_F(ai_animal_events_t, the_body_channel_end_ticks_the_brain_only_in_play)
{
    struct row_t {
        const char* name;
        u8 state;
        f64 last_tick_after;
    };
    const row_t rows[] = {{"alive", 0, 0.0}, {"dead", ai_simple_dead, -5.0}, {"out_of_play", ai_simple_out, -5.0}};
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        animal->state = row.state;
        animal->brain.last_tick = -5.0;
        set().channels[0] = {bm_stand, -1};
        animal->on_pba_event(0, bm_stand, 0);
        EXPECT_EQ(set().channels[0].behaviour, -1);
        EXPECT_EQ(animal->brain.last_tick, row.last_tick_after);
    }
}

// The end of the body channel plays what waits behind it, unless the animal is dead or out of
// play: then the channel is only cleared.
TEST_F(ai_animal_events_t, the_body_channel_end_plays_the_queued_behaviour_only_in_play)
{
    struct row_t {
        const char* name;
        u8 state;
        i32 playing_after;
        i32 queued_after;
    };
    const row_t rows[] = {
        {"alive", 0, bm_walk, -1},
        {"dead", ai_simple_dead, -1, bm_walk},
        {"out_of_play", ai_simple_out, -1, bm_walk},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        animal->state = row.state;
        set().channels[0] = {bm_stand, bm_walk};
        animal->on_pba_event(0, bm_stand, 0);
        EXPECT_EQ(set().channels[0].behaviour, row.playing_after);
        EXPECT_EQ(set().channels[0].queued, row.queued_after);
    }
}

// The direct channel's end plays its queued behaviour there; the transient and death channels
// are only cleared for an animal that is not dying.
TEST_F(ai_animal_events_t, other_channels_clear_and_chain)
{
    set().channels[1] = {bm_eyes, bm_stand};
    animal->on_pba_event(0, bm_eyes, 1);
    EXPECT_EQ(set().channels[1].behaviour, bm_stand);
    EXPECT_EQ(set().channels[1].queued, -1);
    set().channels[2] = {bm_eyes, -1};
    animal->on_pba_event(0, bm_eyes, 2);
    EXPECT_EQ(set().channels[2].behaviour, -1);
    set().channels[4] = {bm_heartshot, -1};
    animal->on_pba_event(0, bm_heartshot, 4);
    EXPECT_EQ(set().channels[4].behaviour, -1);
    EXPECT_EQ(animal->state & ai_simple_out, 0);
    // A channel beyond the five is not the animal's.
    animal->on_pba_event(0, bm_stand, 5);
}

}  // namespace
