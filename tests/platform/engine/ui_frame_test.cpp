// The UI's frame and the pointer layer.
#include "tolv/ui_frame.h"

#include "platform/testkit/testkit.h"
#include "tests/platform/engine/entity_test_classes.h"
#include "tolv/entity.h"
#include "tolv/entity_reg.h"
#include "tolv/ui_window.h"

namespace {

class ui_frame_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        write_file("/ui/pointers/main.esc", "entity \"test.pointer\" { }\n");
        ASSERT_TRUE(entity_register(&pointer_class));
        ASSERT_TRUE(ui_init());
    }
    void TearDown() override
    {
        ui_shutdown();
        (void)entity_unregister(&pointer_class);
        host_fixture_t::TearDown();
    }
    static constexpr entity_reg_t pointer_class = {"test.pointer", 0, 0, nullptr, nullptr, sizeof(entity_t),
                                                   &test_create<entity_t>, &test_destroy};
};

TEST_F(ui_frame_t, a_pointer_is_inserted_hidden_and_shown_alone)
{
    EXPECT_FALSE(ui_init());   // already set up
    c_item_t* main = ui_pinsert(0, "/ui/pointers/main.esc");
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(ui_window_of(main)->visible);
    EXPECT_EQ(ui_pindex(), -1);
    c_item_t* other = ui_pinsert(3, "/ui/pointers/main.esc");
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(ui_pshow(0));
    EXPECT_TRUE(ui_pshow(3));
    EXPECT_FALSE(ui_window_of(main)->visible);
    EXPECT_TRUE(ui_window_of(other)->visible);
    EXPECT_EQ(ui_pindex(), 3);
    EXPECT_TRUE(ui_premove(3));
    EXPECT_EQ(ui_pindex(), -1);
    EXPECT_FALSE(ui_pshow(3));
}

TEST_F(ui_frame_t, bad_slots_and_layouts_are_refused)
{
    EXPECT_EQ(ui_pinsert(ui_max_pointers, "/ui/pointers/main.esc"), nullptr);
    EXPECT_EQ(log_count(msg_error, "[ui] pointer slot 8 is out of range"), 1);
    ASSERT_NE(ui_pinsert(1, "/ui/pointers/main.esc"), nullptr);
    EXPECT_EQ(ui_pinsert(1, "/ui/pointers/main.esc"), nullptr);
    EXPECT_EQ(log_count(msg_error, "[ui] pointer slot 1 is taken"), 1);
    EXPECT_EQ(ui_pinsert(2, "/ui/pointers/none.esc"), nullptr);
    EXPECT_EQ(ui_pget(2), nullptr);
    EXPECT_FALSE(ui_premove(2));
}

TEST_F(ui_frame_t, shutdown_removes_every_window)
{
    ASSERT_NE(ui_pinsert(0, "/ui/pointers/main.esc"), nullptr);
    EXPECT_EQ(ui_process(nullptr), 1);
    EXPECT_EQ(ui_frames(), 1);
    ui_shutdown();
    EXPECT_EQ(ui_window_count(), 0);
    EXPECT_FALSE(ui_is_initialised());
    EXPECT_EQ(ui_process(nullptr), 0);
}

}  // namespace
