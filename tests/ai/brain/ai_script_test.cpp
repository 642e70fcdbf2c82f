// The animal's mission script: where the "cmd" entries land (gaps empty or the mate's, numbers
// out of order refused with their message), the step that starts, ends and stops commands by
// their conditions and the script's exit conditions, and the factors they apply.
#include "ai/brain/ai_script.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "ai/brain/ai_brain.h"
#include "ai/simple/ai_command.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

// Gives each test a brain and a command, and steps the script by hand: the test passes the clock
// reading to step_at and sets the command's phase itself, since nothing here carries the command
// out. Texts given to load become a parsed "script" section, which fills the brain's script slots.
// The script takes its memory from the host, so the host is bound before a load and unbound after
// the script is reset.
class ai_script_fixture_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        // No command with a finished phase is the idle state, so the first step has nothing to
        // wait for and starts the first filled slot.
        command.code = ai_cmd_none;
        command.phase = ai_phase_finish;
    }
    void TearDown() override
    {
        // The brain is a member and outlives this call, so leaving the release to its destructor
        // would be too late. A mate local to a test goes at the end of the test body, while the
        // host is still bound.
        brain.script.reset();   // the script's memory goes back to the host before it is unbound
        pools.clear();
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }

    // Loads "script { <body> }" into the script of brain (the mate's script given or none).
    bool load(ai_brain_t& into, const std::string& body, const ai_script_t* mate = nullptr)
    {
        const std::string text = "script {\n" + body + "\n}\n";
        // Every load parses into a pool of its own, so a second script in the same test leaves the
        // first one's definitions alone.
        pools.emplace_back();
        EXPECT_TRUE(pools.back().read_from(text.c_str(), -1, "mission.def"));
        return into.script.load(pools.back().find("script"), nullptr, mate);
    }
    // Lists the codes of the slots up to count, gaps included as ai_script_empty, so one
    // comparison checks both the order and the length.
    std::vector<u32> codes(const ai_script_t& s) const
    {
        std::vector<u32> out;
        for (u32 i = 0; i < s.count; ++i) out.push_back(s.commands[i].code);
        return out;
    }

    // A list, because adding a pool must not move those already filled.
    std::list<def_pool_t> pools;
    ai_brain_t brain{nullptr};
    ai_command_t command;
};

using ai_script_t_load = ai_script_fixture_t;

TEST_F(ai_script_t_load, entries_0_and_2_leave_an_empty_slot_between_them)
{
    ASSERT_TRUE(load(brain, "cmd0 { action = \"rest\" }\n cmd2 { action = \"Scrape\" }"));
    // The highest number sets the length: cmd2 gives three slots, and slot 1, which no entry
    // names, stays empty. "Scrape" matches despite its capital.
    EXPECT_EQ(codes(brain.script), (std::vector<u32>{ai_cmd_rest, ai_script_empty, ai_cmd_scrape}));
    EXPECT_TRUE(brain.script.running());
    EXPECT_EQ(brain.script.current, 0u);
}

// The mate's script has to be loaded first, as it is read during this load. Slots 0 and 2 keep the
// animal's own scrape and feed, slot 1 (hide) and slot 3 (wander) are the mate's, and so is the
// total_time that the own text lacks.
TEST_F(ai_script_t_load, gaps_and_a_longer_tail_come_from_the_mates_script)
{
    ai_brain_t mate{nullptr};
    ASSERT_TRUE(load(mate, "cmd0 { action = \"rest\" }\n cmd1 { action = \"hide\" }\n cmd2 { action = \"rest\" }\n"
                           "cmd3 { action = \"wander\" }\n exit_conditions { total_time = 30 }"));
    ASSERT_TRUE(load(brain, "cmd0 { action = \"scrape\" }\n cmd2 { action = \"feed\" }", &mate.script));
    EXPECT_EQ(codes(brain.script), (std::vector<u32>{ai_cmd_scrape, ai_cmd_hide, ai_cmd_feed, ai_cmd_wander}));
    EXPECT_FLOAT_EQ(brain.script.exit_conditions.total_time, 30.0f);
}

// Each row: the entries, the codes they give, the bad-order messages logged.
struct order_case_t {
    const char* name;
    const char* entries;
    std::vector<u32> codes;
    // Entry names exactly as the message quotes them, one for each message expected.
    std::vector<std::string> refused;
};

// A number is accepted from the current count up to 20; any other entry goes to the next position
// and is reported. In the second row cmd3 makes the count 4, so cmd1 is refused and lands in slot
// 4; the count is then 5 and cmd5 fits without a message.
const order_case_t order_cases[] = {
    {"number_21_takes_the_next_position", "cmd0 { action = \"rest\" }\n cmd21 { action = \"scrape\" }",
     {ai_cmd_rest, ai_cmd_scrape}, {"cmd21"}},
    {"a_number_below_the_count_takes_the_next_position",
     "cmd3 { action = \"rest\" }\n cmd1 { action = \"scrape\" }\n cmd5 { action = \"feed\" }",
     {ai_script_empty, ai_script_empty, ai_script_empty, ai_cmd_rest, ai_cmd_scrape, ai_cmd_feed},
     {"cmd1"}},
    {"a_repeated_number_and_a_missing_one", "cmd0 { action = \"rest\" }\n cmd0 { action = \"hide\" }\n cmdx { action = \"feed\" }",
     {ai_cmd_rest, ai_cmd_hide, ai_cmd_feed}, {"cmd0", "cmdx"}},
    {"number_20_is_the_last_allowed", "cmd20 { action = \"rest\" }",
     std::vector<u32>(20, ai_script_empty), {}},
};

class ai_script_t_order : public ai_script_fixture_t, public testing::WithParamInterface<order_case_t> {};

TEST_P(ai_script_t_order, places_entries_and_reports_bad_numbers)
{
    const order_case_t& c = GetParam();
    std::vector<u32> expected = c.codes;
    // The row for cmd20 lists only its 20 empty slots, and the rest in slot 20 is added here. The
    // size is the mark, so another row with exactly 20 codes would get this extra entry too.
    if (expected.size() == 20) expected.push_back(ai_cmd_rest);
    ASSERT_TRUE(load(brain, c.entries));
    EXPECT_EQ(codes(brain.script), expected);
    int logged = 0;
    for (const std::string& entry : c.refused)
        logged += log_count(msg_error, "MISSION SCRIPT: Bad command number or command order (" + entry + ")!");
    EXPECT_EQ(logged, static_cast<int>(c.refused.size()));
    // Counts by the common part of the text, which also catches a message about an entry the row
    // does not name.
    EXPECT_EQ(log_count_containing(msg_error, "Bad command number"), static_cast<int>(c.refused.size()));
}

// The row's name becomes part of the test's name, so it may hold only letters, digits and
// underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(cases, ai_script_t_order, testing::ValuesIn(order_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A faulty entry does not fail the load. An unknown appetite differs from the other faults: the
// command keeps its slot and only its argument stays unset, which makes slot 3 the first one to
// run.
TEST_F(ai_script_t_load, faulty_entries_become_empty_slots_with_their_messages)
{
    ASSERT_TRUE(load(brain, "cmd0 { param = \"x\" }\n cmd1 { action = \"dance\" }\n cmd2 { action = \"search mate\" }\n"
                             "cmd3 { action = \"appetite\" param = \"thirst\" }"));
    EXPECT_EQ(codes(brain.script), (std::vector<u32>{ai_script_empty, ai_script_empty, ai_script_empty, ai_cmd_appetite}))
        << "search mate without a mate is an empty slot";
    EXPECT_EQ(brain.script.commands[3].argument, static_cast<u32>(ai_script_unset_int));
    EXPECT_EQ(brain.script.current, 3u);
    EXPECT_EQ(log_count(msg_error, "MISSION SCRIPT: Command section not found!"), 1);
    EXPECT_EQ(log_count(msg_error, "MISSION SCRIPT: Unknown command (dance)!"), 1);
    EXPECT_EQ(log_count(msg_error, "MISSION SCRIPT: Unknown appetite in mission script (thirst)!"), 1);
}

TEST_F(ai_script_t_load, references_without_an_environment_stay_unresolved)
{
    ASSERT_TRUE(load(brain, "cmd0 { action = \"move\" param = \"meadow\" }\n cmd1 { action = \"flee\" param = \"buck\" }\n"
                            "cmd2 { action = \"appetite\" param = \"Sexual Appetite\" }"));
    EXPECT_EQ(brain.script.commands[0].argument, static_cast<u32>(ai_script_unset_int));
    EXPECT_EQ(brain.script.commands[1].argument, static_cast<u32>(ai_script_unset_int));
    EXPECT_EQ(brain.script.commands[1].target, nullptr);
    // An appetite is looked up by name alone, so it resolves without an environment, unlike the
    // point and the animal.
    EXPECT_EQ(brain.script.commands[2].argument, ai_appetite_sexual);
    EXPECT_EQ(log_count(msg_error, "MISSION SCRIPT: Reference to not defined script point (meadow)!"), 1);
    EXPECT_EQ(log_count(msg_error, "MISSION SCRIPT: Reference to not defined animal (buck)!"), 1);
}

using ai_script_t_step = ai_script_fixture_t;

TEST_F(ai_script_t_step, total_time_stops_the_script_mid_command_and_applies_the_exit_factors)
{
    ASSERT_TRUE(load(brain, "cmd0 { action = \"rest\" }\n cmd1 { action = \"scrape\" }\n"
                            "exit_conditions { total_time = 60 }\n"
                            "exit_factors { fact_hunter = 5 fact_call_perception = 1.5 status_stress = 0.25 }"));
    // A start value unlike the exit factor's result shows below that the factor is not applied
    // before the script ends.
    brain.fact[ai_level_hunter] = 0.1f;
    ASSERT_TRUE(brain.script.step_at(&command, 0.0));
    EXPECT_EQ(command.code, ai_cmd_rest);
    // Stands for an operation under way; a finished phase would let the next step move on to
    // scrape.
    command.phase = ai_phase_running2;
    EXPECT_TRUE(brain.script.step_at(&command, 60.0)) << "60 s are not more than 60 s";
    EXPECT_EQ(command.code, ai_cmd_rest);
    EXPECT_FLOAT_EQ(brain.fact[ai_level_hunter], 0.1f);

    EXPECT_FALSE(brain.script.step_at(&command, 60.5));
    EXPECT_FALSE(brain.script.running());
    EXPECT_EQ(command.code, ai_cmd_rest) << "the brain chooses the next command itself";
    // Factors are scaled as they are applied: facts by 0.1 (5 gives 0.5), perceptions by 2 (1.5
    // gives 3.0), while the stress status is taken as written.
    EXPECT_FLOAT_EQ(brain.fact[ai_level_hunter], 0.5f);
    EXPECT_FLOAT_EQ(brain.perception[ai_perception_call], 3.0f);
    EXPECT_FLOAT_EQ(brain.needs[ai_need_stress], 0.25f);
}

TEST_F(ai_script_t_step, val_danger_ends_the_command_once_the_flee_drive_exceeds_it)
{
    ASSERT_TRUE(load(brain, "cmd0 { action = \"rest\" conditions { val_danger = 0.5 } }\n"
                            "cmd1 { action = \"flee from hunter\" factors { fade_hunter = 2 fact_enemy_perception = 0.25 } }"));
    ASSERT_TRUE(brain.script.step_at(&command, 0.0));
    EXPECT_EQ(command.code, ai_cmd_rest);
    EXPECT_EQ(command.phase, ai_phase_start);
    command.phase = ai_phase_running2;

    // Exactly the limit does not end the command; the drive must be greater than 0.5.
    brain.drives[ai_drive_flee] = 0.5f;
    EXPECT_TRUE(brain.script.step_at(&command, 1.0));
    EXPECT_EQ(command.code, ai_cmd_rest);

    brain.drives[ai_drive_flee] = 0.51f;
    EXPECT_TRUE(brain.script.step_at(&command, 2.0));
    // The step that ends rest also starts its successor and applies that command's own factors:
    // fade 2 x 0.1 = 0.2, perception 0.25 x 2 = 0.5.
    EXPECT_EQ(command.code, ai_cmd_flee_from_hunter);
    EXPECT_EQ(command.phase, ai_phase_start);
    EXPECT_EQ(command.activity, ai_activity_told);
    EXPECT_FLOAT_EQ(brain.fade[ai_level_hunter], 0.2f);
    EXPECT_FLOAT_EQ(brain.perception[ai_level_enemy], 0.5f);
    // The start is the time of the step that began this command, not of the script; a time
    // condition counts from it.
    EXPECT_DOUBLE_EQ(brain.script.command_start, 2.0);
}

TEST_F(ai_script_t_step, a_command_without_conditions_lasts_until_it_is_done_and_the_last_ends_the_script)
{
    ASSERT_TRUE(load(brain, "cmd1 { action = \"rest\" }\n cmd3 { action = \"scrape\" conditions { time = 10 } }\n"
                            "exit_factors { fade_pain = 3 }"));
    ASSERT_TRUE(brain.script.step_at(&command, 0.0));
    EXPECT_EQ(command.code, ai_cmd_rest);
    command.phase = ai_phase_running2;
    EXPECT_TRUE(brain.script.step_at(&command, 1000.0));
    EXPECT_EQ(command.code, ai_cmd_rest);

    command.phase = ai_phase_finish;   // the operation reports done; the empty slot is skipped
    EXPECT_TRUE(brain.script.step_at(&command, 1001.0));
    EXPECT_EQ(command.code, ai_cmd_scrape);
    EXPECT_EQ(brain.script.current, 3u);
    command.phase = ai_phase_running2;
    // Scrape began at 1001, so 1011 is exactly 10 s and still within its time.
    EXPECT_TRUE(brain.script.step_at(&command, 1011.0));
    EXPECT_FALSE(brain.script.step_at(&command, 1011.5)) << "more than 10 s after the command started";
    EXPECT_FALSE(brain.script.running());
    // Running out of commands applies the exit factors just as total_time does: 3 x 0.1 = 0.3.
    EXPECT_FLOAT_EQ(brain.fade[ai_level_pain], 0.3f);
}

TEST_F(ai_script_t_step, hit_and_alert_conditions_and_restart)
{
    ASSERT_TRUE(load(brain, "cmd0 { action = \"rest\" conditions { hit = 1 } }\n"
                            "cmd1 { action = \"scrape\" conditions { alert = 1 } }\n cmd2 { action = \"hide\" }"));
    ASSERT_TRUE(brain.script.step_at(&command, 0.0));
    command.phase = ai_phase_running2;
    brain.script.flags |= ai_script_alerted;
    EXPECT_TRUE(brain.script.step_at(&command, 1.0));
    EXPECT_EQ(command.code, ai_cmd_rest) << "an alert does not end a command that waits for a hit";
    brain.script.flags |= ai_script_hit;
    EXPECT_TRUE(brain.script.step_at(&command, 2.0));
    // The alert bit is already set here, yet scrape is not passed over: a step starts one command,
    // whose conditions count from the next step on.
    EXPECT_EQ(command.code, ai_cmd_scrape);
    command.phase = ai_phase_running2;
    EXPECT_TRUE(brain.script.step_at(&command, 3.0));
    EXPECT_EQ(command.code, ai_cmd_hide) << "the alert bit stays set for every later command";

    // Hide has only just started, but after a restart the next step replaces it with slot 0
    // without waiting for it to finish.
    brain.script.restart();
    EXPECT_EQ(brain.script.current, 0u);
    EXPECT_TRUE(brain.script.step_at(&command, 4.0));
    EXPECT_EQ(command.code, ai_cmd_rest);
}

}  // namespace
