// The brain's choice on an animal whose nineteen command operations only record their calls:
// the drives table, the activity choice with its bias, flee and rest thresholds, the command of
// each activity, the latch, the dispatch by code, and the start. The host's random numbers are
// the test's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/brain/ai_animal.h"
#include "testkit/ai_def.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/def_pool.h"

namespace {

// It is read afresh at each random call, so a test can change it between two choices; SetUp puts
// it back to 0.5 so that no test inherits another's draw.
f32 draw = 0.5f;   // what sys_rand gives

// The host table holds plain function pointers, so the function takes its value from a variable at
// file scope instead of from the fixture.
f32 fixed_rand()
{
    return draw;
}

// The allocator that counted_alloc passes on to. It must be filled before the table's entry is
// replaced, or the first counted allocation would call through null.
void* (*real_alloc)(size_t) = nullptr;
int host_allocations = 0;

// Counts and then really allocates, so the code under test runs on as usual. Only requests through
// the host table's entry are seen, not a plain new or a growing std::vector.
void* counted_alloc(size_t size)
{
    ++host_allocations;
    return real_alloc(size);
}

// An animal whose command operations record the operation and the phase it was called with.
class recording_animal_t : public ai_animal_t {
public:
    // In order of arrival, so a test can tell the end of an outgoing command from the call of the
    // one that follows it.
    std::vector<std::string> calls;   // "operation:phase"

    // The texts given to note must match ai_command_names letter for letter, spaces included,
    // since the dispatch and latch tests build their expected entries from that table.
    i32 cmd_move(ai_command_t* c) override { return note("move", c); }
    i32 cmd_wander(ai_command_t* c) override { return note("wander", c); }
    i32 cmd_feed(ai_command_t* c) override { return note("feed", c); }
    i32 cmd_drink(ai_command_t* c) override { return note("drink", c); }
    i32 cmd_appetite(ai_command_t* c) override { return note("appetite", c); }
    i32 cmd_scrape(ai_command_t* c) override { return note("scrape", c); }
    i32 cmd_rest(ai_command_t* c) override { return note("rest", c); }
    i32 cmd_search_mate(ai_command_t* c) override { return note("search mate", c); }
    i32 cmd_flee_from_hunter(ai_command_t* c) override { return note("flee from hunter", c); }
    i32 cmd_flee(ai_command_t* c) override { return note("flee", c); }
    i32 cmd_attack_hunter(ai_command_t* c) override { return note("attack hunter", c); }
    i32 cmd_fight_animal(ai_command_t* c) override { return note("fight animal", c); }
    i32 cmd_fight_tree(ai_command_t* c) override { return note("fight tree", c); }
    i32 cmd_pursue_animal(ai_command_t* c) override { return note("pursue animal", c); }
    i32 cmd_hide(ai_command_t* c) override { return note("hide", c); }
    i32 cmd_sex(ai_command_t* c) override { return note("sex", c); }
    i32 cmd_serious_injury(ai_command_t* c) override { return note("serious injury", c); }
    i32 cmd_play_behavior(ai_command_t* c) override { return note("play behavior", c); }
    i32 cmd_restart_script(ai_command_t* c) override { return note("restart script", c); }

private:
    // The phase is written down as text at the moment of the call, because the brain goes on
    // changing the same record. The record itself is left alone, so a phase seen after a choice is
    // the brain's own doing.
    i32 note(const char* operation, ai_command_t* c)
    {
        calls.push_back(std::string(operation) + ":" + std::to_string(c->phase));
        return 0;
    }
};

// The tests set the brain's fields directly and call one step of it, so each result follows from
// the numbers in the test.
class ai_brain_fixture_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_table(&table);
        // Replaced after the binding, which fills the table and would otherwise have the last word
        // on this entry.
        table.sys_rand = &fixed_rand;
        draw = 0.5f;
        animal.gender = 1;
    }
    void TearDown() override
    {
        // The table is a member of this fixture, so the module must let go of it before the
        // fixture is destroyed.
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }

    // Sets the drives in activity order: food, drink, rest, fight, sex, mate, flee.
    void set_drives(f32 food, f32 drink, f32 rest, f32 sex, f32 mate, f32 flee)
    {
        ai_brain_t& b = animal.brain;
        b.drives[ai_drive_food] = food;
        b.drives[ai_drive_drink] = drink;
        b.drives[ai_drive_rest] = rest;
        // Fight has no parameter and stays at zero, so in these tests a fight can be held only by
        // the bias of a kept activity.
        b.drives[ai_drive_fight] = 0.0f;
        b.drives[ai_drive_sex] = sex;
        b.drives[ai_drive_mate] = mate;
        b.drives[ai_drive_flee] = flee;
    }
    // The brain keeps an activity whose command runs (phase 1), or must choose (phase 3).
    void keep(u32 activity, i32 code, i32 phase)
    {
        // Writes the state without calling any operation, so the recorded calls hold only what the
        // choice itself causes.
        animal.brain.activity = activity;
        animal.command.code = code;
        animal.command.phase = phase;
    }

    host_api_t table{};
    recording_animal_t animal;
};

using ai_brain_drives_t = ai_brain_fixture_t;

// The inputs give food 0.8, rest 1.0, sex 0.6 and flee 0.35. No expected sum has a term for the
// prey level 0.5 or the pain level 0.25, so a drive that began to add either would fail here.
TEST_F(ai_brain_drives_t, drives_follow_levels_needs_and_attractions)
{
    ai_brain_t& b = animal.brain;
    b.levels[ai_level_hunter] = 0.1f;
    b.levels[ai_level_enemy] = 0.2f;
    b.levels[ai_level_prey] = 0.5f;
    b.levels[ai_level_mate] = 0.6f;
    b.levels[ai_level_partner] = 1.0f;
    b.levels[ai_level_pain] = 0.25f;
    b.needs[ai_need_hunger] = 0.4f;
    b.needs[ai_need_thirst] = 0.3f;
    b.needs[ai_need_tiredness] = 0.8f;
    b.needs[ai_need_sex] = 0.1f;
    b.needs[ai_need_stress] = 0.05f;
    b.food_attraction = 0.2f;
    b.call_answer = 0.3f;
    b.call_attraction = 0.1f;
    b.update_drives();
    EXPECT_FLOAT_EQ(b.drives[ai_drive_food], 1.5f * 0.4f + 0.2f);
    EXPECT_FLOAT_EQ(b.drives[ai_drive_drink], 0.3f);
    EXPECT_FLOAT_EQ(b.drives[ai_drive_rest], 1.25f * 0.8f);
    EXPECT_FLOAT_EQ(b.drives[ai_drive_fight], 0.0f);
    EXPECT_FLOAT_EQ(b.drives[ai_drive_sex], 2.0f * 0.1f + 0.3f + 0.1f);
    EXPECT_FLOAT_EQ(b.drives[ai_drive_flee], 0.05f + 0.2f + 0.1f);
    EXPECT_FLOAT_EQ(b.drives[ai_drive_mate], 0.6f);
}

using ai_brain_activity_t = ai_brain_fixture_t;

// Each row: the kept activity and its command's phase, the drives, the gender; the activity
// chosen and whether a new command was set.
struct activity_case_t {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores; hence 0_8 for 0.8.
    const char* name;
    u32 kept;
    i32 phase;
    // In the order of set_drives' parameters, without fight; the rows are filled by position, so
    // the two orders must stay alike.
    f32 food, drink, rest, sex, mate, flee;
    i32 gender;
    u32 chosen;
    // The command expected afterwards; where the activity is kept and its command still runs, this
    // is the kept command.
    i32 code;
};
const activity_case_t activity_cases[] = {
    {"flee_above_0_8_beats_a_higher_food", 8, 3, 2.0f, 0, 0, 0, 0, 0.85f, 1, ai_activity_flee, ai_cmd_flee_from_hunter},
    {"flee_at_0_8_loses_to_food", 8, 3, 2.0f, 0, 0, 0, 0, 0.8f, 1, ai_activity_food, ai_cmd_feed},
    {"kept_food_holds_within_the_bias", 0, 1, 0.5f, 0.59f, 0, 0, 0, 0, 1, ai_activity_food, ai_cmd_feed},
    {"drink_beyond_the_bias_wins", 0, 1, 0.5f, 0.61f, 0, 0, 0, 0, 1, ai_activity_drink, ai_cmd_drink},
    {"forced_choice_has_no_bias", 0, 3, 0.5f, 0.51f, 0, 0, 0, 0, 1, ai_activity_drink, ai_cmd_drink},
    {"equal_drives_keep_the_first", 8, 3, 0.5f, 0.5f, 0.5f, 0, 0, 0, 1, ai_activity_food, ai_cmd_feed},
    {"all_below_0_3_rest", 8, 3, 0.29f, 0.2f, 0.1f, 0.25f, 0.2f, 0.29f, 1, ai_activity_rest, ai_cmd_rest},
    {"gender_3_keeps_0_29", 8, 3, 0.29f, 0.2f, 0.1f, 0.25f, 0, 0, 3, ai_activity_food, ai_cmd_feed},
    {"gender_3_rests_below_0_1", 8, 3, 0.09f, 0, 0, 0, 0, 0.05f, 3, ai_activity_rest, ai_cmd_rest},
    {"nothing_at_all_rests_not_fights", 8, 3, 0, 0, 0, 0, 0, 0, 1, ai_activity_rest, ai_cmd_rest},
    {"kept_fight_holds_its_bias", 3, 1, 0.05f, 0.05f, 0.05f, 0, 0, 0, 3, ai_activity_fight, ai_cmd_fight_tree},
    {"mate_without_a_mate_rests", 8, 3, 0, 0, 0, 0, 0.9f, 0, 1, ai_activity_mate, ai_cmd_rest},
    {"sex_without_partner_or_call_scrapes", 8, 3, 0, 0, 0, 0.9f, 0, 0, 1, ai_activity_sex, ai_cmd_scrape},
};

class ai_brain_activity_table_t : public ai_brain_fixture_t, public testing::WithParamInterface<activity_case_t> {};

TEST_P(ai_brain_activity_table_t, chooses_by_the_drives)
{
    const activity_case_t& c = GetParam();
    animal.gender = c.gender;
    // The rows that keep an activity keep only food or fight, so two codes are enough; a row
    // keeping another activity needs its own code here.
    const i32 kept_code = c.kept == ai_activity_fight ? ai_cmd_fight_tree : ai_cmd_feed;
    keep(c.kept, c.kept == ai_activity_none ? ai_cmd_none : kept_code, c.phase);
    set_drives(c.food, c.drink, c.rest, c.sex, c.mate, c.flee);
    animal.brain.choose_activity();
    EXPECT_EQ(animal.brain.activity, c.chosen);
    EXPECT_EQ(animal.command.code, c.code);
    // A finished command is replaced even if the same activity wins again; otherwise only a change
    // of activity sets one. So drink at 0.61 expects the start phase, and at 0.59 the running
    // phase stays.
    const bool changed = c.chosen != c.kept || c.phase == ai_phase_finish;
    EXPECT_EQ(animal.command.phase, changed ? ai_phase_start : c.phase);
    // The activity remains mate although the command falls back to rest, and the mate level must
    // then read zero.
    if (c.chosen == ai_activity_mate) {
        EXPECT_EQ(animal.brain.levels[ai_level_mate], 0.0f);
    }
}
INSTANTIATE_TEST_SUITE_P(cases, ai_brain_activity_table_t, testing::ValuesIn(activity_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The outgoing command hears its end once before the new one is set.
TEST_F(ai_brain_activity_t, outgoing_command_is_ended_once)
{
    keep(ai_activity_food, ai_cmd_feed, ai_phase_running);
    set_drives(0.4f, 0.9f, 0, 0, 0, 0);
    animal.brain.choose_activity();
    // One call only: choose_activity ends the old command and sets the new one, but does not yet
    // run it.
    ASSERT_EQ(animal.calls.size(), 1u);
    EXPECT_EQ(animal.calls[0], "feed:4");
    EXPECT_EQ(animal.command.code, ai_cmd_drink);
}

TEST_F(ai_brain_activity_t, crippled_animal_is_seriously_injured)
{
    keep(ai_activity_flee, ai_cmd_flee_from_hunter, ai_phase_running);
    // A flee drive of 2.0 would win any ordinary choice, so the result shows that the crippled
    // state goes before the drives.
    set_drives(0, 0, 0, 0, 0, 2.0f);
    animal.state |= ai_simple_crippled;
    animal.brain.choose_activity();
    EXPECT_EQ(animal.brain.activity, ai_activity_injury);
    EXPECT_EQ(animal.command.code, ai_cmd_serious_injury);
}

// With food attraction the food activity goes to the attractor: appetite with argument 0.
TEST_F(ai_brain_activity_t, food_with_an_attractor_is_appetite)
{
    keep(ai_activity_none, ai_cmd_none, ai_phase_finish);
    // Set apart from the drive, because the choice takes the drives as they stand and looks at the
    // attraction only to pick between feeding and appetite.
    animal.brain.food_attraction = 0.6f;
    set_drives(0.6f, 0, 0, 0, 0, 0);
    animal.brain.choose_activity();
    EXPECT_EQ(animal.command.code, ai_cmd_appetite);
    EXPECT_EQ(animal.command.argument, ai_appetite_food);
}

// A call's pull draws the animal to the call when a draw falls below C1 + C2.
TEST_F(ai_brain_activity_t, sex_follows_a_call_by_the_draw)
{
    struct row_t { f32 draw; i32 code; };
    // The pulls add up to 0.25 + 0.15 = 0.4: the draw 0.3 lies below and follows the call, 0.5
    // lies above and scrapes.
    for (const row_t& r : {row_t{0.3f, ai_cmd_appetite}, row_t{0.5f, ai_cmd_scrape}}) {
        SCOPED_TRACE(r.draw);
        keep(ai_activity_none, ai_cmd_none, ai_phase_finish);
        animal.brain.call_answer = 0.25f;
        animal.brain.call_attraction = 0.15f;
        set_drives(0, 0, 0, 0.9f, 0, 0);
        draw = r.draw;
        animal.brain.choose_activity();
        EXPECT_EQ(animal.command.code, r.code);
    }
    // The loop ended on the scrape, whose argument must be zero and not the sexual one left by the
    // appetite before it.
    EXPECT_EQ(animal.command.argument, 0u);
    // The argument of the appetite is checked in a further choice, since the loop's last row has
    // overwritten it; pulls and drives are not set again.
    draw = 0.3f;
    keep(ai_activity_none, ai_cmd_none, ai_phase_finish);
    animal.brain.choose_activity();
    EXPECT_EQ(animal.command.argument, ai_appetite_sexual);
}

using ai_brain_command_t = ai_brain_fixture_t;

// Every code reaches its own operation, although the operations lie in another order.
TEST_F(ai_brain_command_t, dispatch_calls_the_operation_of_the_code)
{
    for (i32 code = 0; code < ai_cmd_count; ++code) {
        SCOPED_TRACE(code);
        animal.calls.clear();
        ai_command_t record;
        record.code = code;
        record.phase = ai_phase_running;
        (void)animal.brain.dispatch(&record);
        ASSERT_EQ(animal.calls.size(), 1u);
        EXPECT_EQ(animal.calls[0], std::string(ai_command_names[code]) + ":1");
    }
    animal.calls.clear();
    // Codes outside the table, among them the first one past its end, must reach no operation.
    for (i32 code : {ai_cmd_none, ai_cmd_count, 1000}) {
        ai_command_t record;
        record.code = code;
        (void)animal.brain.dispatch(&record);
    }
    EXPECT_TRUE(animal.calls.empty());
}

// A latched pursue stays against any drive; the latch is dropped for other commands.
TEST_F(ai_brain_command_t, latch_keeps_pursue_sex_and_fight_animal)
{
    struct row_t { i32 code; bool kept; };
    const row_t rows[] = {{ai_cmd_pursue_animal, true}, {ai_cmd_sex, true}, {ai_cmd_fight_animal, true},
                          {ai_cmd_feed, false}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.code);
        animal.calls.clear();
        // Each row keeps food, whatever its code, so without the latch the flee drive of 2.0 would
        // replace every one of these commands.
        keep(ai_activity_food, r.code, ai_phase_running);
        animal.brain.latch = ai_latch_keep;
        set_drives(0, 0, 0, 0, 0, 2.0f);
        animal.brain.choose_command();
        EXPECT_EQ(animal.command.code, r.kept ? r.code : ai_cmd_flee_from_hunter);
        EXPECT_EQ(animal.brain.latch, r.kept ? ai_latch_keep : 0);
        // The last call is compared because the feed row also ends its old command first;
        // choose_command then runs whichever command stands, in phase 1 if kept and 0 if new.
        EXPECT_EQ(animal.calls.back(), std::string(ai_command_names[animal.command.code]) + ":" +
                                           std::to_string(r.kept ? ai_phase_running : ai_phase_start));
    }
}

// The start chooses at once (forced): with nothing pressing the animal rests.
TEST_F(ai_brain_command_t, start_forces_a_first_choice)
{
    animal.brain.start();
    EXPECT_EQ(animal.brain.activity, ai_activity_rest);
    EXPECT_EQ(animal.command.code, ai_cmd_rest);
    // There was no command to end, so the only call is the new command's start.
    ASSERT_EQ(animal.calls.size(), 1u);
    EXPECT_EQ(animal.calls[0], "rest:0");
    EXPECT_EQ(animal.brain.time_step, 0.0f);
}

// Ticks after the first allocate nothing: the processors are sized at load, the brain's records
// are fixed.
TEST_F(ai_brain_command_t, ticks_allocate_nothing)
{
    def_pool_t defs;
    const std::string text = testkit_ai_def({{"testdeer", true}});
    ASSERT_TRUE(defs.read_from(text.c_str(), static_cast<i32>(text.size()), "ai.def"));
    // A plain animal, so that the real command operations run under the count and the recorder's
    // growing list stays out of it.
    ai_animal_t plain;
    ASSERT_TRUE(ai_load_processors_from(&plain.brain, &defs, "testdeer"));
    ai_brain_t& b = plain.brain;
    b.processors.reset_processor();
    b.start();
    // Swapped only after loading, reset and start, whose allocations are allowed.
    real_alloc = table.mem_sys_alloc;
    table.mem_sys_alloc = &counted_alloc;
    host_allocations = 0;
    for (int i = 1; i <= 30; ++i) {
        // i / 10 is 0 for ticks 1 to 9, 1 for 10 to 19, 2 for 20 to 29 and 3 for the last, so the
        // stress switches three times and changes of activity are counted too.
        b.needs[ai_need_stress] = (i / 10) % 2 ? 0.9f : 0.0f;   // calm, alarmed, calm again
        b.tick_at(i * 1.5);
        b.processors.active()->random_step(b.alertness);
    }
    // Put back before the check and the clean-up, so that nothing after the loop is counted.
    table.mem_sys_alloc = real_alloc;
    EXPECT_EQ(host_allocations, 0);
    // Freed while the host table is still bound; TearDown takes the host away.
    plain.brain.processors.free_processors();
}

}  // namespace
