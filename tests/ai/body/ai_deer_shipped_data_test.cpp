// The deer's antlers on the data the build ships (the build's data folder mounted at "/"): the
// buck of "/defs/game.def" names its antler bones on the shipped deer model, and the antler server
// builds, measures and describes a pair from the buck's "antler_parts" and the part models the
// model builder wrote.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ai/ai.h"
#include "module/base/cache_item.h"
#include "module/module.h"
#include "testkit/testkit.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

class ai_deer_shipped_data_t : public game_client_test_t {
protected:
    void TearDown() override
    {
        deer.destroy(0);
        game_client_test_t::TearDown();
    }

    ai_deer_t deer;
};

TEST_F(ai_deer_shipped_data_t, the_shipped_buck_grows_a_measured_pair)
{
    ASSERT_GE(tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0), 0);
    write_file("/scripts/test_antler_server.esc", "entity \"scoring.antler_server\" { name \"antlers\" }\n");
    boot();
    run_frames(2);
    ASSERT_NE(world(), nullptr);
    ASSERT_NE(spawn_initialised("/scripts/test_antler_server.esc"), nullptr);
    ASSERT_NE(antler_source_of(world()->bridge), nullptr);
    host_messages_reset();

    res_lock_t game_def("/defs/game.def", 0xa00);
    const auto* pool = game_def.get<const def_pool_t>();
    ASSERT_NE(pool, nullptr);
    const char* keys = "animal { position = (0, 0, 0) species = \"deer\" type = \"buck\" score = 0 weight = 90\n"
                       "  left_antler { seed = 1234 main_beam_index = 0 typicality = 0.8 atypicality = 0.3\n"
                       "                scale = (-1, 1, 1) rotation = (0, 0, 0) }\n"
                       "  right_antler { seed = 4321 main_beam_index = 1 typicality = 0.8 atypicality = 0.3\n"
                       "                 scale = (1, 1, 1) rotation = (0, 0, 0) } }\n";
    def_pool_t instances;
    ASSERT_TRUE(instances.read_from(keys, static_cast<i32>(std::strlen(keys)), "instance"));
    deer.proc = world();
    ASSERT_EQ(deer.init(0), 0);
    ASSERT_TRUE(deer.load_definition(0, instances.find("animal"), pool->find("species.deer.buck"), pool));

    ASSERT_NE(deer.antlers[deer_antler_left], nullptr);
    ASSERT_NE(deer.antlers[deer_antler_right], nullptr);
    EXPECT_GE(deer.antler_bones[deer_antler_left], 0);
    EXPECT_GE(deer.antler_bones[deer_antler_right], 0);
    // Two beams of some 25 inches and at least a brow tine each.
    EXPECT_GT(deer.antler_total(), 50.0f);

    def_obj_t* record = deer.make_trophy_record();
    ASSERT_NE(record, nullptr);
    for (const char* side : {"left_antler", "right_antler"}) {
        SCOPED_TRACE(side);
        const def_obj_t* child = record->find(side);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(std::string(child->get_dvalue("score_type", "")), "measured");
        EXPECT_GE(child->get_int("typical_tynes_count"), 1);
        EXPECT_GT(child->get_real("beam_length"), 0.0f);
    }
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

}  // namespace
