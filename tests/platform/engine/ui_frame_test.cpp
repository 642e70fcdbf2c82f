// The UI's frame and the pointer layer.
#include "tolv/ui_frame.h"

#include <string>
#include <vector>

#include "platform/host/gfx_devices.h"
#include "testkit/testkit.h"
#include "tests/platform/engine/entity_test_classes.h"
#include "tolv/entity.h"
#include "tolv/entity_reg.h"
#include "tolv/gfx_view.h"
#include "tolv/ui_draw.h"
#include "tolv/ui_view.h"
#include "tolv/ui_window.h"

namespace {

// Checks the pointer slots, the course of a UI frame and the mix of quads and scenes drawn in it.
// The fixture writes a one-entity pointer layout, registers its class and starts the UI. A test
// then inserts windows, runs ui_process and reads the result from the draw list, the UI context or
// the graphics calls the host recorded. Tests with classes of their own register them before
// inserting and remove all windows before unregistering them.
class ui_frame_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        write_file("/ui/pointers/main.esc", "entity \"test.pointer\" { }\n");
        ASSERT_TRUE(entity_register(&pointer_class));
        ASSERT_TRUE(ui_init());
    }
    // The UI goes down first: its windows may still hold entities of pointer_class, so the class
    // is unregistered only after them.
    void TearDown() override
    {
        ui_shutdown();
        (void)entity_unregister(&pointer_class);
        host_fixture_t::TearDown();
    }
    // Registered and unregistered by address, so one static object serves both calls. The size and
    // the create function must name the same type.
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
    // Removing the shown pointer leaves none shown: the index falls back to -1, not to slot 0,
    // which is still filled.
    EXPECT_TRUE(ui_premove(3));
    EXPECT_EQ(ui_pindex(), -1);
    EXPECT_FALSE(ui_pshow(3));
}

TEST_F(ui_frame_t, bad_slots_and_layouts_are_refused)
{
    EXPECT_EQ(ui_pinsert(ui_max_pointers, "/ui/pointers/main.esc"), nullptr);
    // The 8 in the message ties the test to ui_max_pointers: slots run from 0 to 7, and a changed
    // limit needs a changed text here.
    EXPECT_EQ(log_count(msg_error, "[ui] pointer slot 8 is out of range"), 1);
    ASSERT_NE(ui_pinsert(1, "/ui/pointers/main.esc"), nullptr);
    EXPECT_EQ(ui_pinsert(1, "/ui/pointers/main.esc"), nullptr);
    EXPECT_EQ(log_count(msg_error, "[ui] pointer slot 1 is taken"), 1);
    // A layout that can't be loaded must not claim its slot, so slot 2 still reads as empty and
    // has nothing to remove.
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
// Kept apart from seen, because the context's own list pointer is null again by the time the test
// looks.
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

// A view that adds one quad and renders a scene into its rectangle of a 2048 x 1536 screen.
class scene_view_t : public ui_view_t {
public:
    scene_view_t() { options |= ui_opt_scene; }
    void draw_view(ui_draw_list_t* list) override
    {
        const f32 x[4] = {rect.left, rect.right, rect.right, rect.left};
        const f32 y[4] = {rect.top, rect.top, rect.bottom, rect.bottom};
        list->add_turned(x, y, nullptr, 0xffffffffu, id, 0);
    }
    void draw_scene(gfx_fbuffer_t* context) override
    {
        gfx_view_t v{2.0f, 1000.0f, 33.0f, 0, 0, 0, 0};
        // The view's x, y, width and height start at zero and are filled here. The screen is twice
        // the reference size, so the area 256 512 384 192 becomes x 512, y 384, width 512, height
        // 384.
        uiref2view(2048, 1536, &v.x, &v.y, &v.width, &v.height);
        // The push leaves no record ahead of the viewport: the expected calls have gfx_viewport
        // first and gfx_view after it.
        ASSERT_TRUE(gfx_view_push(&v));
        tw_gfx_viewport(context, v.x, v.y, v.width, v.height);
        (void)gfx_view_pop();
    }
};

constexpr entity_reg_t scene_class = {"test.scene", 0, 0, nullptr, nullptr, sizeof(scene_view_t),
                                      &test_create<scene_view_t>, &test_destroy};
constexpr entity_reg_t scene_hdl_class = {"test.scene_hdl", 0, 0, nullptr, nullptr, sizeof(ui_handler_t),
                                          &test_create<ui_handler_t>, &test_destroy};

// Two scene views, each drawing one quad, on layers 1 and 0 (the second is drawn first):
//   y 384 +-----+        +-----+
//         |  3  |        |  1  |
//   y 192 +-----+        +-----+
//        256   512      768   1024
TEST_F(ui_frame_t, scene_views_render_between_the_quads_in_layer_order)
{
    ASSERT_TRUE(entity_register(&scene_class));
    ASSERT_TRUE(entity_register(&scene_hdl_class));
    // View 3 is written first but sits on layer 1, while view 1 gives no layer and counts as 0, so
    // drawing reverses the written order.
    write_file("/ui/scene.esc",
               "entity \"test.scene_hdl\" { }\n"
               "entity \"test.scene\" { evalues { \"id\" : \"3\" \"layer\" : \"1\" "
               "\"area\" : \"256 512 384 192\" } }\n"
               "entity \"test.scene\" { evalues { \"id\" : \"1\" \"area\" : \"768 1024 384 192\" } }\n");
    c_item_t* w = ui_winsert("game", "scene", 0, "/ui/scene.esc", true);
    ASSERT_NE(w, nullptr);
    host_gfx_clear_calls();
    (void)ui_process(nullptr);
    std::vector<std::string> calls;
    for (i32 i = 0; i < host_gfx_call_count(); ++i) calls.emplace_back(host_gfx_call(i));
    // Each view's quad is flushed on its own before its scene, so the quad of view 3 lands on top
    // of view 1's scene; a single draw_ui with both quads would lose that order. View 1 gets x 768
    // * 2 = 1536 and y 192 * 2 = 384.
    const std::vector<std::string> expected = {
        "draw_ui(0, 1)",   "draw_ui_scene(0, 1)", "gfx_viewport(0, 1536, 384, 512, 384)",
        "gfx_view(0, 2.0, 1000.0, 33.0)",         "draw_ui_scene_end(0, 1)",
        "draw_ui(0, 1)",   "draw_ui_scene(0, 3)", "gfx_viewport(0, 512, 384, 512, 384)",
        "gfx_view(0, 2.0, 1000.0, 33.0)",         "draw_ui_scene_end(0, 3)",
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(gfx_view_depth(), 0);
    EXPECT_EQ(host_gfx_ui_count(), 2);   // the quads are kept whole for the tests
    ui_wremove_all();
    (void)entity_unregister(&scene_class);
    (void)entity_unregister(&scene_hdl_class);
}

TEST_F(ui_frame_t, a_hidden_scene_view_renders_nothing)
{
    ASSERT_TRUE(entity_register(&scene_class));
    ASSERT_TRUE(entity_register(&scene_hdl_class));
    write_file("/ui/scene.esc", "entity \"test.scene_hdl\" { }\n"
                                "entity \"test.scene\" { evalues { \"id\" : \"1\" } }\n");
    c_item_t* w = ui_winsert("game", "scene", 0, "/ui/scene.esc", true);
    ASSERT_NE(w, nullptr);
    // Only the view is hidden. The window still draws, which is why an empty draw_ui(0, 0) is the
    // first call recorded.
    ui_window_of(w)->find_view(1)->show(false);
    host_gfx_clear_calls();
    (void)ui_process(nullptr);
    EXPECT_EQ(host_gfx_find_call("draw_ui_scene", 0), -1);
    EXPECT_EQ(host_gfx_find_call("draw_ui(0, 0)", 0), 0);
    ui_wremove_all();
    (void)entity_unregister(&scene_class);
    (void)entity_unregister(&scene_hdl_class);
}

// The reference screen is 1024 x 768; rectangles have y growing upward from the bottom.
TEST(ui_view_uiref2view_t, scales_the_rectangle_to_the_screen)
{
    struct case_t { const char* name; ui_rect_t rect; i32 w, h; i32 x, y, width, height; };
    // Each axis scales by itself: 1280 / 1024 = 1.25 and 720 / 768 = 0.9375, so the full reference
    // rectangle fills the wide screen. The upside-down one has both pairs of edges swapped and
    // must still give a positive size.
    const case_t cases[] = {
        {"reference_screen", {256, 512, 384, 192}, 1024, 768, 256, 192, 256, 192},
        {"double_screen", {256, 512, 384, 192}, 2048, 1536, 512, 384, 512, 384},
        {"whole_screen_wide", {0, 1024, 768, 0}, 1280, 720, 0, 0, 1280, 720},
        {"upside_down_rect", {512, 256, 192, 384}, 1024, 768, 256, 192, 256, 192},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        ui_view_t view;
        view.rect = c.rect;
        // Started at -1 because 0 is an expected result, and an output left unwritten has to show.
        i32 x = -1, y = -1, width = -1, height = -1;
        view.uiref2view(c.w, c.h, &x, &y, &width, &height);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

}  // namespace
