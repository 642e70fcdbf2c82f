// The demo mission on the data the build ships (its data folder mounted at "/"): "start
// /missions/demo_stag.def" builds the demo valley with the mission's stag and doe; both come to
// life with the hunt, the goals are sized for the two, the stag's antlers are drawn with it, and
// no animal error is logged.
#include <string>
#include <vector>

#include "rules/rules.h"
#include "tests/ai/simple/simple_world.h"
#include "tolv/psm_types.h"

namespace {

// The models of the parts the host drew in the frame.
std::vector<std::string> drawn;
r_proto_t* (*real_draw_part)(c_item_t*, i32, i32, i32, i32) = nullptr;

r_proto_t* recording_draw_part(c_item_t* model, i32 part, i32 a, i32 b, i32 lod)
{
    const psm_t* info = host->psm_get_info(model);
    drawn.emplace_back(info ? info->model_name : "");
    return real_draw_part(model, part, a, b, lod);
}

class population_shipped_data_t : public game_client_test_t {};

TEST_F(population_shipped_data_t, the_demo_mission_starts_its_stag_and_doe_and_sizes_the_goals_for_them)
{
    game_world_proc* w = enter_shipped_demo("start /missions/demo_stag.def");
    ASSERT_NE(w, nullptr);
    run_frames(2);
    ai_environment_t* env = ai_environment_of(w->bridge);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(env->animal_count, 2u);
    EXPECT_TRUE(env->started);
    const char* names[] = {"stag", "doe"};
    for (u32 i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        auto* deer = dynamic_cast<ai_deer_t*>(static_cast<entity_base_t*>(env->animal_item(i)->data));
        ASSERT_NE(deer, nullptr);
        EXPECT_STREQ(deer->name, names[i]);
        EXPECT_EQ(deer->env_index, static_cast<i32>(i));
        EXPECT_EQ(deer->state & ai_simple_out, 0) << "in play";
        EXPECT_NE(deer->listed_state() & ai_state_listed, 0u);
    }
    auto* stag = dynamic_cast<ai_deer_t*>(static_cast<entity_base_t*>(env->animal_item(0)->data));
    auto* doe = dynamic_cast<ai_deer_t*>(static_cast<entity_base_t*>(env->animal_item(1)->data));
    EXPECT_NE(stag->antlers[deer_antler_left], nullptr);
    EXPECT_NE(stag->antlers[deer_antler_right], nullptr);
    EXPECT_EQ(doe->antlers[deer_antler_left], nullptr);
    EXPECT_EQ(doe->antlers[deer_antler_right], nullptr);
    real_draw_part = table._psm_draw_part;
    table._psm_draw_part = &recording_draw_part;
    drawn.clear();
    run_frames(1);
    table._psm_draw_part = real_draw_part;
    i32 antler_parts = 0;
    for (const std::string& model : drawn) antler_parts += model.find("/antlers/") != std::string::npos ? 1 : 0;
    EXPECT_GE(antler_parts, 2) << "a beam on each side at least";

    auto* level = dynamic_cast<level_ctrl_t*>(static_cast<entity_base_t*>(w->bridge->get(slot_level_ctrl)->data));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->animal_count, 2);
    EXPECT_NE(level->animal_results, nullptr);
    EXPECT_EQ(level->goal_slots[0].species, 1) << "the deer's slot";
    for (const log_line_t& line : log_lines()) {
        if (line.level == msg_error) {
            EXPECT_EQ(line.text.find("animal"), std::string::npos) << line.text;
        }
    }
}

}  // namespace
