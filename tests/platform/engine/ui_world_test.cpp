// Windows drawn into the world: a window shown with ui_show_world stays out of the 2D frame (no
// process, no draw, no input, no focus), its owner advances it and ui_wdraw3d maps its quads onto
// a parallelogram of the world with their colours tinted.
#include <string>
#include <vector>

#include "testkit/ui_fixture.h"
#include "tolv/c_item.h"
#include "tolv/entity_reg.h"
#include "tolv/ui_draw.h"
#include "tolv/ui_view.h"
#include "tolv/ui_window.h"
#include "tolv/ui_world.h"

namespace {

class world_handler_t : public ui_handler_t {
public:
    i32 frames = 0;
    void handler() override { ++frames; }
};

// A view that draws one image quad over its whole area in its colour.
class solid_view_t : public ui_view_t {
public:
    void draw_view(ui_draw_list_t* list) override
    {
        const f32 x[4] = {rect.left, rect.right, rect.right, rect.left};
        const f32 y[4] = {rect.top, rect.top, rect.bottom, rect.bottom};
        list->add_turned(x, y, "/materials/ui/white.mat", 0x80ff0000u, id, window->layer);
    }
};

const entity_reg_t regs[] = {
    tk_entity_reg<world_handler_t>("ui.handler.world_probe"),
    tk_entity_reg<solid_view_t>("ui.comp.solid"),
};

// A 300 x 200 area with a 100 x 50 view inside:
//   y 200 +-----------------+
//         |      [2]        |  2: x 100..200, y 50..100
//   y   0 +-----------------+
//         0                300
const char* const layout = "entity \"ui.handler.world_probe\" { }\n"
                           "entity \"ui.comp.solid\" { evalues { \"id\" : \"1\" \"area\" : \"0 300 200 0\" } }\n"
                           "entity \"ui.comp.solid\" { evalues { \"id\" : \"2\" \"area\" : \"100 200 100 50\" } }\n";

class ui_world_t : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        for (const entity_reg_t& r : regs) ASSERT_TRUE(entity_register(&r));
        write_file("/ui/world.esc", layout);
        flat = ui_winsert("game", "flat", 0, "/ui/world.esc", true);
        label = ui_winsert("3d", "label", ui_layer_3d, "/ui/world.esc", false);
        ASSERT_TRUE(flat && label);
        ASSERT_TRUE(ui_wshow(label, ui_show_world));
        ASSERT_TRUE(queue.reserve(8));
    }
    void TearDown() override
    {
        ui_wremove_all();
        for (const entity_reg_t& r : regs) entity_unregister(&r);
        ui_fixture_t::TearDown();
    }
    static i32 frames_of(c_item_t* w) { return static_cast<world_handler_t*>(ui_window_of(w)->get_handler())->frames; }

    c_item_t* flat = nullptr;
    c_item_t* label = nullptr;
    ui_world_queue_t queue;
};

TEST_F(ui_world_t, a_window_in_the_world_is_left_to_its_owner)
{
    EXPECT_EQ(ui_focus_window(), ui_window_of(flat));   // showing it took no focus
    ui_windows_process();
    EXPECT_EQ(frames_of(flat), 1);
    EXPECT_EQ(frames_of(label), 0);
    ui_draw_list_t list;
    ASSERT_TRUE(list.reserve(16));
    ui_windows_draw(&list);
    for (u32 i = 0; i < list.count; ++i) EXPECT_NE(list.items[i].window_layer, ui_layer_3d);
    EXPECT_EQ(list.count, 2u);   // the flat window's two quads only

    EXPECT_TRUE(ui_wadvance3d(label));
    EXPECT_EQ(frames_of(label), 1);
    EXPECT_FALSE(ui_wadvance3d(flat));   // not a window of the world
    EXPECT_EQ(frames_of(flat), 1);
}

struct mapping_case_t {
    const char* name;
    bool centred;
    vec3 origin;   // where the area's bottom-left corner lands
};
const mapping_case_t mapping_cases[] = {
    {"centred", true, vec3(850.0f, -100.0f, 5.0f)},
    {"from_the_corner", false, vec3(1000.0f, 0.0f, 5.0f)},
};

class ui_world_mapping_t : public ui_world_t, public testing::WithParamInterface<mapping_case_t> {};

// The area (300 x 200) spans the axes (300 along x, 200 along y) at (1000, 0, 5); each quad keeps
// its place in the area, and its colour is tinted by the half-transparent white.
TEST_P(ui_world_mapping_t, quads_keep_their_place_in_the_area)
{
    const mapping_case_t& c = GetParam();
    const u32 added = ui_wdraw3d(label, &queue, vec3(1000.0f, 0.0f, 5.0f), vec3(300.0f, 0.0f, 0.0f),
                                 vec3(0.0f, 200.0f, 0.0f), c.centred, 0x80ffffffu);
    ASSERT_EQ(added, 2u);
    ASSERT_EQ(queue.count, 2u);
    const vec3 o = c.origin;
    const vec3 whole[4] = {o + vec3(0, 200, 0), o + vec3(300, 200, 0), o + vec3(300, 0, 0), o};
    const vec3 inner[4] = {o + vec3(100, 100, 0), o + vec3(200, 100, 0), o + vec3(200, 50, 0), o + vec3(100, 50, 0)};
    for (i32 k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(queue.quads[0].corners[k], whole[k]);
        EXPECT_EQ(queue.quads[1].corners[k], inner[k]);
    }
    EXPECT_EQ(queue.quads[0].item.quad.color, 0x40ff0000u);
    EXPECT_STREQ(queue.quads[1].item.src, "/materials/ui/white.mat");
}

INSTANTIATE_TEST_SUITE_P(cases, ui_world_mapping_t, testing::ValuesIn(mapping_cases),
                         [](const testing::TestParamInfo<mapping_case_t>& i) { return std::string(i.param.name); });

TEST_F(ui_world_t, a_full_queue_counts_what_it_drops_and_other_windows_add_nothing)
{
    const vec3 x(150.0f, 0.0f, 0.0f), y(0.0f, 100.0f, 0.0f), at(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(ui_wdraw3d(flat, &queue, at, x, y, true, 0xffffffffu), 0u);
    EXPECT_EQ(ui_wdraw3d(label, nullptr, at, x, y, true, 0xffffffffu), 0u);
    ui_world_queue_t small;
    ASSERT_TRUE(small.reserve(1));
    EXPECT_EQ(ui_wdraw3d(label, &small, at, x, y, true, 0xffffffffu), 1u);
    EXPECT_EQ(small.dropped, 1u);
    small.clear();
    EXPECT_EQ(small.count, 0u);
    EXPECT_EQ(small.dropped, 0u);
    ASSERT_TRUE(ui_whide(label));
    EXPECT_EQ(ui_wdraw3d(label, &queue, at, x, y, true, 0xffffffffu), 0u);   // hidden: nothing
}

}  // namespace
