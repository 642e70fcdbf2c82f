// The screens' test kit itself: its recorder passes the calls on and gives the table back, and
// its definition writers write texts the definition reader takes.
#include "testkit/screen_kit.h"

#include <string>

#include "module/module.h"
#include "testkit/ui_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

// Tries the recorder, the bridge helper and the definition writers the way a screen test uses
// them. The first two tests bind the fixture's own host table, then use the helper in an inner
// block, so that its destructor has run before the last expectation looks at what it left behind.
// The third binds no table: it parses written texts into local pools and reads values back, and
// compares one text whole.
class screen_kit_t : public ui_fixture_t {
protected:
    void TearDown() override
    {
        // Unbinds before the base teardown, because the tests bind a table that dies with this
        // fixture.
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }
    host_api_t table;
};

TEST_F(screen_kit_t, the_recorder_passes_calls_on_and_gives_the_table_back)
{
    module_bind_host_table(&table);
    // Taken after the bind and before the recorder, so it is the pointer the recorder must put
    // back.
    const auto original_execute = table.cmd_execute;
    {
        screen_recorder_t recorder(&table);
        host->cmd_execute("echo queued");
        host->cmd_execute("map tr");
        (void)host->snd_set_current_tag(3);
        EXPECT_EQ(recorder.commands, (std::vector<std::string>{"echo queued", "map tr"}));
        EXPECT_EQ(recorder.sound_tags, std::vector<i32>{3});
        EXPECT_EQ(screen_recorder_t::freeze_count(), 0);   // no world
        EXPECT_EQ(log_count(msg_message, "queued"), 1);   // the host's own call ran too
    }
    EXPECT_EQ(table.cmd_execute, original_execute);
}

TEST_F(screen_kit_t, a_bridge_of_its_own_runs_while_it_lives)
{
    module_bind_host_table(&table);
    // With no bridge yet the call reports false; the same call succeeds once one lives.
    EXPECT_FALSE(screen_set_bridge_mode(2));
    {
        screen_bridge_t own(3);
        ASSERT_NE(own.bridge, nullptr);
        EXPECT_EQ(game_get_bridge(), own.bridge);
        EXPECT_EQ(own.bridge->mode, 3);
        EXPECT_TRUE(screen_set_bridge_mode(2));
        EXPECT_EQ(own.bridge->mode, 2);
    }
    EXPECT_EQ(game_get_bridge(), nullptr);
}

TEST_F(screen_kit_t, the_writers_write_definitions_the_reader_takes)
{
    def_pool_t local;
    ASSERT_TRUE(local.read_from(screen_local_def({{"g_tr_dist", "%.0f yds"}, {"mm_ok", "OK"}}).c_str(), -1, "local.def"));
    const def_obj_t* translate = local.find("translate", -1);
    ASSERT_NE(translate, nullptr);
    // The percent sign must come back untouched, not used up as a format.
    EXPECT_STREQ(translate->get_value("g_tr_dist", -1), "%.0f yds");
    EXPECT_STREQ(translate->get_value("mm_ok", -1), "OK");

    def_pool_t player;
    ASSERT_TRUE(player.read_from(screen_player_def({{"hunter", nullptr, "model = 2\nname = \"Ann\""}}).c_str(), -1,
                                 "player.def"));
    const def_obj_t* hunter = player.find("hunter", -1);
    ASSERT_NE(hunter, nullptr);
    EXPECT_STREQ(hunter->get_value("name", -1), "Ann");
    EXPECT_EQ(screen_equipment_def({{"30-06_bolt", "rifle_base", "ammo_count = 4"}}),
              "@extdefs \"/defs/equipment_bases.def\"\n\"30-06_bolt\" : rifle_base {\nammo_count = 4\n}\n");
}

}  // namespace
