// The UI's frame and the pointer layer.
#include "tolv/ui_frame.h"

#include "platform/testkit/testkit.h"
#include "tests/platform/engine/entity_test_classes.h"
#include "tolv/entity.h"
#include "tolv/entity_reg.h"
#include "tolv/ui_draw.h"
#include "tolv/ui_view.h"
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

// A handler that draws its own overlay into the UI's render context before its views.
const ui_context_t* seen = nullptr;
ui_draw_list_t* list_seen = nullptr;
class overlay_hdl_t : public ui_handler_t {
public:
    void pre_wdraw() override
    {
        seen = ui_context();
        list_seen = seen->list;
        const f32 x[4] = {10, 20, 20, 10};
        const f32 y[4] = {20, 20, 10, 10};
        if (list_seen) list_seen->add_turned(x, y, "/materials/ui/range.mat", 0xffffffffu, 77, 0);
    }
};

TEST_F(ui_frame_t, a_handler_draws_into_the_render_context_of_the_frame)
{
    static constexpr entity_reg_t overlay_class = {"test.overlay", 0, 0, nullptr, nullptr, sizeof(overlay_hdl_t),
                                                   &test_create<overlay_hdl_t>, &test_destroy};
    ASSERT_TRUE(entity_register(&overlay_class));
    write_file("/ui/overlay.esc", "entity \"test.overlay\" { }\n");
    ASSERT_NE(ui_winsert("game", "overlay", 0, "/ui/overlay.esc", true), nullptr);
    EXPECT_EQ(ui_context()->fbuffer, nullptr);   // before the first frame
    gfx_fbuffer_t* frame = reinterpret_cast<gfx_fbuffer_t*>(&seen);   // opaque: only passed along
    (void)ui_process(frame);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->fbuffer, frame);
    EXPECT_EQ(list_seen, ui_frame_list());
    EXPECT_EQ(ui_frame_list()->count_of(77), 1u);
    EXPECT_EQ(ui_context()->list, nullptr);      // only while the windows draw
    EXPECT_EQ(ui_context()->fbuffer, frame);
    ui_wremove_all();
    (void)entity_unregister(&overlay_class);
}

}  // namespace
