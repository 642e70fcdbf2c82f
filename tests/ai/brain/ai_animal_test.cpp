// The animal with a brain in the front-end world with the testdeer's files: its load reads the
// species' processors from "/defs/ai.def" (a species the file lacks refuses the animal), and its
// start resets the processors and makes the brain's first, forced choice.
#include <gtest/gtest.h>

#include <string>

#include "testkit/ai_def.h"
#include "tests/ai/simple/simple_world.h"

namespace {

using ai_animal_world_t = simple_world_t;

TEST_F(ai_animal_world_t, load_reads_the_species_processors)
{
    ASSERT_TRUE(load("position = (0, 0, 0)"));
    for (u32 k = 0; k < ai_processor_count; ++k) {
        SCOPED_TRACE(ai_processor_name(k));
        ASSERT_NE(deer.brain.processors.processors[k], nullptr);
    }
    EXPECT_EQ(deer.brain.processors.current, ai_processor_none);
}

TEST_F(ai_animal_world_t, species_missing_from_ai_def_refuses_the_load)
{
    write_file("/defs/ai.def", testkit_ai_def({{"otherdeer", true}}));
    host_messages_reset();
    EXPECT_FALSE(load("position = (0, 0, 0)"));
    bool said = false;
    for (const log_line_t& line : log_lines())
        said |= line.level == msg_error && line.text == "error loading ai processors for species (testdeer)";
    EXPECT_TRUE(said);
}

// A hungry deer (0.4) with nothing else pressing: the first choice feeds where it stands, so the
// rest processor the start switched to gives way to the eating one.
TEST_F(ai_animal_world_t, start_makes_the_first_choice)
{
    ASSERT_TRUE(load("position = (0, 0, 0)"));
    for (f32& need : deer.brain.needs) need = 0.0f;
    deer.brain.needs[ai_need_hunger] = 0.4f;
    deer.start();
    EXPECT_EQ(deer.brain.processors.current, ai_proc_eat);
    EXPECT_EQ(deer.brain.activity, ai_activity_food);
    EXPECT_EQ(deer.command.code, ai_cmd_feed);
}

}  // namespace
