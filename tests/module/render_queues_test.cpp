// The module's render queues and shader instances.
#include "module/render_queues.h"

#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/render_queue.h"

namespace {

// Queues and shader instances are reached through free functions, not through fixture members, so
// what one test registers could otherwise still be found by the next.
class render_queues_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
    }
    void TearDown() override
    {
        // Undoes the setup in reverse: the module's own objects go first, the base fixture last.
        render_queues_free();
        gfx_shader_inst_clear();
        host_fixture_t::TearDown();
    }
};

TEST_F(render_queues_t, nine_queues_in_order_and_every_instance_reaches_one)
{
    ASSERT_TRUE(render_queues_init());
    const queue_table_t* table = gfx_table_find("default");
    ASSERT_NE(table, nullptr);
    std::vector<std::string> names;
    for (i32 i = 0; i < table->count; ++i) names.push_back(table->queues[i]->name);
    // Whole vectors are compared, so a missing, extra or swapped queue fails: "water" must sit at
    // index 1, right after "solid".
    EXPECT_EQ(names, (std::vector<std::string>{"solid", "water", "decal", "transparent", "translucent",
                                               "detail.vegetation", "1st_person", "skybox", "skybox.2nd_pass"}));
    EXPECT_EQ(shader_instances_init(), 33);
    // Every instance but the UI's goes to a queue of the table.
    for (i32 i = 0; i < gfx_shader_inst_count(); ++i) {
        const r_shader_inst_t* inst = gfx_shader_inst_get(i);
        SCOPED_TRACE(inst->name);
        if (std::string(inst->name) != "ui") {
            EXPECT_NE(gfx_queue_find(table, inst->queue), nullptr);
        }
    }
    // Equality, not a bit test: a third flag on this instance would fail as surely as a missing
    // one.
    EXPECT_EQ(gfx_shader_inst_find("decal.shadow")->flags, gfx_inst_shadow | gfx_inst_depth_offset);
}

TEST_F(render_queues_t, freeing_unregisters_every_queue_and_frees_the_table)
{
    ASSERT_TRUE(render_queues_init());
    render_queues_free();
    EXPECT_EQ(gfx_table_find("default"), nullptr);
    EXPECT_EQ(render_queue_table(), nullptr);
    // Matched as a substring, so one such warning about whichever queue is enough to fail.
    EXPECT_EQ(log_count_containing(msg_warning, "freed with"), 0);   // no queue left registered
    EXPECT_EQ(log_count_containing(msg_error, "still registered"), 0);
    // This second set is still live when the test ends; TearDown frees it.
    ASSERT_TRUE(render_queues_init());   // and can be set up again
}

}  // namespace
