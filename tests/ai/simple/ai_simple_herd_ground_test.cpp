// A herd's ground tests in a running hunt on the strip map: every body tests the ground every
// 0.2 s, each at its own phase of the period, so that no frame tests more than its share of the
// herd (the bodies a frame's time covers of the period, rounded up, and one more).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/ai/simple/simple_world.h"

namespace {

class ai_simple_herd_ground_t : public strip_hunt_files_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        // Both genders of the testdeer are deer.
        std::string game_def = testdeer_game_def();
        for (const char* gender : {"gender = 1\n", "gender = 2\n"})
            game_def.replace(game_def.find(gender), std::string(gender).size(),
                             std::string(gender) + "            type = \"Deer\"\n");
        write_strip_hunt(game_def);
        write_file("/scripts/animals/ai_deer.esc", "entity \"ai.deer\" { }\n");
        write_file("/maps/strips/sector.ai",
                   testkit_sector_ai("/maps/strips/sector.ai", testkit_sector_grid(3, 2, 400.0f)).bytes);
        boot();
        run_frames(2);
    }

    // A mission of count testdeer, bucks and does in turn, in rows of eight 60 units apart on the
    // grid of cells (1200 by 800 units from the origin).
    static std::string herd_mission(i32 count)
    {
        std::string text = "general { area = \"hunt\" }\ngoals { slot0 = \"testdeer\" }\nanimals {\n";
        for (i32 i = 0; i < count; ++i)
            text += "  deer" + std::to_string(i) + " { species = \"testdeer\" type = \"" + (i % 2 ? "female" : "male") +
                    "\" position = (" + std::to_string(150 + 60 * (i % 8)) + ", 0, " + std::to_string(100 + 60 * (i / 8)) +
                    ") scale = (1, 1, 1) }\n";
        return text + "}\n";
    }
};

struct herd_row_t {
    const char* name;
    i32 count;
};
const herd_row_t herd_rows[] = {{"one_deer", 1}, {"a_herd_of_13", 13}, {"a_herd_of_48", 48}};

// Each row's herd for three seconds of frames at 60 a second: the ground tests of each frame, and
// each body's over the whole run.
TEST_F(ai_simple_herd_ground_t, each_body_tests_the_ground_every_period_at_a_phase_of_its_own)
{
    for (const herd_row_t& row : herd_rows) {
        SCOPED_TRACE(row.name);
        write_file("/missions/herd.def", herd_mission(row.count));
        ASSERT_NE(enter_level("start /missions/herd.def"), nullptr);
        ai_environment_t* env = ai_environment_of(world()->bridge);
        ASSERT_NE(env, nullptr);
        ASSERT_EQ(env->animal_count, static_cast<u32>(row.count));
        std::vector<ai_simple_t*> herd;
        for (u32 i = 0; i < env->animal_count; ++i) {
            herd.push_back(dynamic_cast<ai_simple_t*>(static_cast<entity_base_t*>(env->animal_item(i)->data)));
            ASSERT_NE(herd.back(), nullptr);
        }
        const auto tests = [&] {
            u32 n = 0;
            for (const ai_simple_t* a : herd) n += a->ground_tests;
            return n;
        };
        // From the first frame a body moves in: the level's start freezes the world a while.
        for (i32 frame = 0; frame < 600 && world()->frame_time() == 0.0f; ++frame) run_frames(1);
        ASSERT_GT(world()->frame_time(), 0.0f);
        std::vector<u32> first(herd.size());
        for (size_t i = 0; i < herd.size(); ++i) first[i] = herd[i]->ground_tests;
        constexpr i32 frames = 180;
        // A frame of 1/60 s covers a twelfth of the 0.2 s period: n / 12 bodies, rounded up, and one.
        const u32 most = static_cast<u32>(row.count + 11) / 12 + 1;
        u32 worst = 0;
        i32 worst_frame = -1;
        for (i32 frame = 0; frame < frames; ++frame) {
            const u32 before = tests();
            run_frames(1);
            if (tests() - before > worst) worst = tests() - before, worst_frame = frame;
        }
        EXPECT_LE(worst, most) << "at frame " << worst_frame;
        // Three seconds hold fifteen periods: each body tests fifteen times, give or take the
        // one its phase puts at either end.
        for (size_t i = 0; i < herd.size(); ++i) {
            SCOPED_TRACE(herd[i]->name);
            EXPECT_GE(herd[i]->ground_tests - first[i], 14u);
            EXPECT_LE(herd[i]->ground_tests - first[i], 16u);
        }
    }
}

}  // namespace
