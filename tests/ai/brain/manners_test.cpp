#include <cmath>
#include <cstring>
#include <string>

#include "tests/ai/brain/brain_model.h"

namespace {

constexpr u32 manner_stand_graze = 8;

class ai_processor_set_manners_t : public brain_model_t {
protected:
    void SetUp() override
    {
        brain_model_t::SetUp();
        ASSERT_TRUE(set().identify_manners(inst()));
    }
    // The body channel's record ends without ticking the brain; the model's channel still plays,
    // so the plays below force their behaviour (flag 1).
    void end_body()
    {
        set().channels[0].behaviour = -1;
    }
    // Runs the model until the body channel's behaviour is no longer the given one (at most 20 s).
    void run_past(i32 behaviour)
    {
        for (int i = 0; i < 160 && set().channels[0].behaviour == behaviour; ++i) run(0.125);
    }
};

TEST_F(ai_processor_set_manners_t, behaviours_are_grouped_by_manner)
{
    EXPECT_EQ(set().groups[manner_stand_graze].first, static_cast<u32>(bm_graze1));
    EXPECT_EQ(set().groups[manner_stand_graze].count, 3u);
    EXPECT_EQ(set().groups[ai_manner_sstand].count, 1u);
    EXPECT_EQ(set().behaviour_manner[bm_graze3], static_cast<i32>(manner_stand_graze));
    EXPECT_EQ(set().behaviour_manner[bm_limp], static_cast<i32>(ai_manner_limp_lf));
    EXPECT_GE(set().postures[ai_posture_wound], 0);
    EXPECT_GE(set().head_directions[ai_head_lay], 0);
}

// Missing features or values refuse the load with the name of what is missing.
TEST_F(ai_processor_set_manners_t, a_model_without_the_features_is_refused)
{
    struct row_t {
        const char* name;
        const char* from;
        const char* to;
        const char* message;
    };
    const row_t rows[] = {
        {"no_head", "\"head\" {", "\"neck\" {", "cannot identify 'head' feature"},
        {"no_body", "\"body\"", "\"torso\"", "cannot identify 'body' feature"},
        {"no_wound", "\"ramp\" \"wound\"", "\"ramp\" \"hurt\"", "cannot identify 'body' state 'wound'"},
        {"no_head_lay", "\"down\" \"lay\"", "\"down\" \"low\"", "cannot identify 'head' state 'lay'"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        std::string text = brain_model_text();
        // Every mention is renamed, so that the behaviours keep naming a feature of the file.
        for (size_t at; (at = text.find(row.from)) != std::string::npos;) text.replace(at, std::strlen(row.from), row.to);
        write_file("/models/other.pba", text);
        c_item_t* model = pba_inst_create("/models/other.pba", 0, nullptr, nullptr, ai_channel_count);
        ASSERT_NE(model, nullptr);
        ai_processor_set_t other;
        EXPECT_FALSE(other.identify_manners(static_cast<pba_inst_t*>(model->data)));
        EXPECT_EQ(log_count(msg_error, row.message), 1);
        host->ci_dec_refs(model);
    }
    ai_processor_set_t none;
    EXPECT_FALSE(none.identify_manners(nullptr));
    EXPECT_EQ(log_count(msg_error, "cannot obtain pba_inst"), 1);
}

// A model with more behaviours than the table holds maps the first 100 and says so.
TEST_F(ai_processor_set_manners_t, a_model_of_more_than_100_behaviours_maps_the_first_100)
{
    std::string text = brain_model_text();
    std::string extra;
    for (int i = 0; i < 95; ++i)
        extra += "  \"walk#" + std::to_string(i + 2) + "\" { features { \"body\" : \"walk\" . } channels { \"c\" { 0 anim { anim : \"wave\" } } } }\n";
    const size_t at = text.find("  \"stand_graze\"");
    text.insert(at, extra);
    write_file("/models/many.pba", text);
    c_item_t* model = pba_inst_create("/models/many.pba", 0, nullptr, nullptr, ai_channel_count);
    ASSERT_NE(model, nullptr);
    ai_processor_set_t many;
    EXPECT_TRUE(many.identify_manners(static_cast<pba_inst_t*>(model->data)));
    EXPECT_EQ(many.behaviour_count, 100u);
    EXPECT_EQ(log_count(msg_warning, "model has 107 behaviors, only the first 100 are used"), 1);
    // "sstand" parts "walk" from its 95 variants: the group opens again at the later place.
    EXPECT_EQ(many.groups[ai_manner_walk].first, 4u);
    EXPECT_EQ(many.groups[ai_manner_walk].count, 95u);
    EXPECT_EQ(log_count(msg_warning, "behavior (walk#2) from manner (walk) is not together with others in PBA file"), 1);
    host->ci_dec_refs(model);
}

// With repeat count r the current variant plays again when a draw x r < 0.7: 0.7, 0.35, 0.7 / 3.
TEST_F(ai_processor_set_manners_t, three_variants_repeat_at_falling_rates)
{
    const f64 expected[] = {0.7, 0.35, 0.7 / 3.0};
    const int runs = 20000;
    for (u32 r = 1; r <= 3; ++r) {
        SCOPED_TRACE(r);
        int again = 0;
        for (int i = 0; i < runs; ++i) {
            set().current_manner = static_cast<i32>(manner_stand_graze);
            set().manner_behaviour = bm_graze2;
            set().manner_repeat = r;
            end_body();
            ASSERT_GE(set().play_manner(manner_stand_graze, 0, 1), 0);
            if (set().manner_repeat == r + 1) ++again;
        }
        EXPECT_NEAR(static_cast<f64>(again) / runs, expected[r - 1], 0.015);
    }
}

// Lying, a walk needs the standing-up transition first; a stand does not.
TEST_F(ai_processor_set_manners_t, lying_then_walking_stands_up_first)
{
    ASSERT_GE(set().play_manner(ai_manner_lay, 0, 1), 0);
    end_body();
    EXPECT_EQ(set().play_manner(ai_manner_walk, 0, 1), bm_walk);
    EXPECT_EQ(set().channels[0].behaviour, bm_sstand);
    EXPECT_EQ(set().channels[0].queued, bm_walk);
    // The model ends the transition: the walk follows.
    run_past(bm_sstand);
    EXPECT_EQ(set().channels[0].behaviour, bm_walk);
    EXPECT_EQ(set().channels[0].queued, -1);
}

TEST_F(ai_processor_set_manners_t, lying_then_standing_needs_no_transition)
{
    ASSERT_GE(set().play_manner(ai_manner_lay, 0, 1), 0);
    end_body();
    EXPECT_EQ(set().play_manner(ai_manner_stand, 0, 1), bm_stand);
    EXPECT_EQ(set().channels[0].behaviour, bm_stand);
    EXPECT_EQ(set().channels[0].queued, -1);
}

// A busy channel keeps one behaviour waiting; a second one is not queued over it.
TEST_F(ai_processor_set_manners_t, a_busy_channel_queues_one_behaviour)
{
    ASSERT_GE(set().play_behaviour(bm_stand, 0, 0), 0);
    EXPECT_GE(set().play_behaviour(bm_gallop, 0, 0), 0);
    EXPECT_GE(set().play_behaviour(bm_walk, 0, 0), 0);
    EXPECT_EQ(set().channels[0].behaviour, bm_stand);
    EXPECT_EQ(set().channels[0].queued, bm_gallop);
    EXPECT_EQ(set().play_behaviour(-1, 0, 0), -1);
}

TEST_F(ai_processor_set_manners_t, a_gallop_is_a_running_gait)
{
    ASSERT_GE(set().play_manner(ai_manner_gallop, 0, 1), 0);
    EXPECT_TRUE(set().is_running_gait());
    end_body();
    ASSERT_GE(set().play_manner(ai_manner_stand, 0, 1), 0);
    EXPECT_FALSE(set().is_running_gait());
}

// The accumulator grows by (r + 1) x rate x 0.5 x t, 0.75 a second on average at rate 1.0: one
// play every 1.33 s. Each addon ends at once here, so the group is free at every crossing.
TEST_F(ai_processor_set_manners_t, an_addon_at_rate_one_plays_every_four_thirds_of_a_second)
{
    ai_processor_t* p = ai_processor_t::create(1, 0);
    ASSERT_NE(p, nullptr);
    set().processors[0] = p;
    set().current = 0;
    p->nodes[0].addons = 0x1;                       // "eyes" only
    p->addons[0] = {1, 0.0f, 1.0f, 1.0f, 1.0f};     // 1.0 a second at any alertness
    ASSERT_GE(set().play_behaviour(bm_stand, 0, 1), 0);   // the body the addons play over
    const f32 step = 0.05f;
    const int steps = 40000;                        // 2000 s
    int plays = 0;
    for (int i = 0; i < steps; ++i) {
        const f32 before = set().addon_play[0].accumulator;
        set().update_addons(step, 0.5f);
        if (set().addon_play[0].accumulator < before) {
            ++plays;
            EXPECT_EQ(set().addon_play[0].playing, 1);
            set().on_addon_finished(bm_eyes);
            EXPECT_EQ(set().addon_play[0].playing, 0);
        }
    }
    EXPECT_NEAR(steps * step / plays, 4.0 / 3.0, 0.03);
    // A group the node allows without parameters is named and skipped.
    p->nodes[0].addons = 0x2;
    set().update_addons(step, 0.5f);
    EXPECT_EQ(log_count(msg_warning, "trying to play not well defined addon group ears"), 1);
}

// Death manners by hit part: parts 0 "body" ... 13 "c_brain".
TEST(ai_death_manner, parts_give_their_shot)
{
    struct row_t {
        i32 part;
        bool wounded;
        u32 manner;
        bool undefined;
    };
    const row_t rows[] = {
        {0, false, ai_manner_heartshot, false},  {11, false, ai_manner_heartshot, false},
        {1, false, ai_manner_headshot, false},   {10, false, ai_manner_headshot, false},
        {13, false, ai_manner_headshot, false},  {3, false, ai_manner_lungshot, false},
        {12, false, ai_manner_spineshot, false}, {5, false, ai_manner_heartshot, true},
        {9, false, ai_manner_heartshot, true},   {13, true, ai_manner_wound2dead, false},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.part);
        bool undefined = !row.undefined;
        EXPECT_EQ(ai_death_manner(row.part, row.wounded, &undefined), row.manner);
        EXPECT_EQ(undefined, row.undefined);
    }
}

// A leg that kills: the heart-shot death on the death channel, with the message.
TEST_F(ai_processor_set_manners_t, a_leg_kill_plays_the_heart_shot)
{
    EXPECT_EQ(set().play_death(5), bm_heartshot);
    EXPECT_EQ(set().channels[4].behaviour, bm_heartshot);
    EXPECT_EQ(log_count(msg_warning, "Undefined death animation for part (5)!"), 1);
}

// The animal sees about the way its head looks: a point 100 degrees right of the heading is
// seen at 0.6 of the visibility with the head straight, fully with the head turned right, and one
// as far to the left is then out of sight.
TEST_F(ai_processor_set_manners_t, the_sight_follows_the_head_turned_aside)
{
    animal->position = vec3(0, 0, 0);
    animal->heading = vec3(0, 0, -1);   // the right is +x
    animal->species_index = 1;
    const f32 a = 100.0f / 57.295776f;
    const vec3 right(std::sin(a) * 1000.0f, 0, -std::cos(a) * 1000.0f);
    const vec3 left(-right.x, 0, right.z);
    EXPECT_NEAR(animal->sight_factor(right, 0.9f), 0.6f, 1e-3f);
    EXPECT_NEAR(animal->sight_factor(left, 0.9f), 0.6f, 1e-3f);
    // The fixture's model with a first behaviour that turns the head right.
    std::string text = brain_model_text();
    text.insert(text.find("behaviors {\n") + 12,
                "  \"look_right\" { features { \"body\" : \"stand\" . \"head\" : \"right\" . } "
                "channels { \"c\" { 0 anim { anim : \"wave\" } } } }\n");
    write_file("/models/look.pba", text);
    host->ci_dec_refs(animal->model);
    animal->model = pba_inst_create("/models/look.pba", 0, owner, &animal_t::sink_of, ai_channel_count);
    ASSERT_NE(animal->model, nullptr);
    ASSERT_TRUE(set().identify_manners(inst()));
    ASSERT_GE(set().play_behaviour(0, 0, 1), 0);
    run(0.125);
    EXPECT_NEAR(animal->sight_factor(right, 0.9f), 0.9f, 1e-3f);
    EXPECT_NEAR(animal->sight_factor(left, 0.9f), 0.0f, 1e-3f);
}

}  // namespace
