// Screen positions and rectangles: the screens place views by the left and top edges with y
// growing downward (move_to, position, screen_rect), the layouts and the toolkit write
// rectangles with y growing upward. Placements worked out by hand from the screens' rules (the
// area map's icons, the sliding groups) and the toolkit's (list slots, the adopted slider) land
// where both conventions say.
#include <cmath>
#include <string>
#include <vector>

#include "testkit/ui_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/entity_reg.h"
#include "tolv/ui_frame.h"
#include "ui/toolkit/toolkit.h"

namespace {

const entity_reg_t regs[] = {
    tk_entity_reg<basehdl_t>("ui.handler.base"),
    tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),
    tk_entity_reg<ui_common_list_t>("ui.comp.common.list"),
    tk_entity_reg<ui_common_slider_t>("ui.comp.common.slider"),
    tk_entity_reg<ui_common_button_t>("ui.comp.common.button"),
};

class screen_positions_t : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        module_bind_host_for_tests();
        for (const entity_reg_t& r : regs) ASSERT_TRUE(entity_register(&r));
    }
    void TearDown() override
    {
        ui_wremove_all();
        for (const entity_reg_t& r : regs) entity_unregister(&r);
        ui_fixture_t::TearDown();
    }
    ui_window_t* open(const std::string& views) { return open_window("entity \"ui.handler.base\" { }\n" + views); }
};

void expect_rect(const ui_rect_t& r, f32 left, f32 right, f32 top, f32 bottom)
{
    EXPECT_FLOAT_EQ(r.left, left);
    EXPECT_FLOAT_EQ(r.right, right);
    EXPECT_FLOAT_EQ(r.top, top);
    EXPECT_FLOAT_EQ(r.bottom, bottom);
}

TEST(ui_screen_y_t, the_reference_mode_and_the_flip_of_y)
{
    f32 w = 0.0f;
    f32 h = 0.0f;
    ui_get_reference_mode(&w, &h);
    EXPECT_FLOAT_EQ(w, 1024.0f);
    EXPECT_FLOAT_EQ(h, 768.0f);
    EXPECT_FLOAT_EQ(ui_screen_y(0.0f), 768.0f);     // the bottom edge is the screen's last row
    EXPECT_FLOAT_EQ(ui_screen_y(700.0f), 68.0f);
    EXPECT_FLOAT_EQ(ui_screen_y(ui_screen_y(123.5f)), 123.5f);
}

// The map panel (view 10) covers x 100..612 and y 188..700 upward, that is 68..580 downward:
// 512 x 512 for a world window of -1000..1000 in x and z. An icon is 32 x 32 and is placed
// with its centre on the marker: x = (p.x - lim0) x 512 / 2000 + left - 16,
// y = (lim3 - p.z) x 512 / 2000 + top - 16, with the panel's top measured downward.
struct icon_case_t { const char* name; f32 world_x, world_z; f32 x, y; f32 up_top; };
const icon_case_t icon_cases[] = {
    {"top_left_corner_of_the_world", -1000, 1000, 84, 52, 716},   // 16 left of and above the panel's corner
    {"centre", 0, 0, 340, 308, 460},
    {"bottom_right_corner", 1000, -1000, 596, 564, 204},
};
class screen_positions_icon_t : public screen_positions_t, public testing::WithParamInterface<icon_case_t> {};

TEST_P(screen_positions_icon_t, a_map_icon_lands_centred_on_its_marker)
{
    const icon_case_t& c = GetParam();
    ui_window_t* w = open(
        "entity \"ui.comp.common.text\" { evalues { \"id\" : \"10\" \"area\" : \"100 612 700 188\" } }\n"
        "entity \"ui.comp.common.text\" { evalues { \"id\" : \"1000\" \"area\" : \"0 32 32 0\" \"value\" : \"x\" } }\n");
    ASSERT_NE(w, nullptr);
    const ui_rect_t panel = w->find_view(10)->screen_rect();
    expect_rect(panel, 100, 612, 68, 580);
    const f32 lim[4] = {-1000, 1000, -1000, 1000};
    const f32 x = (c.world_x - lim[0]) * (panel.right - panel.left) / (lim[1] - lim[0]) + panel.left - 16;
    const f32 y = (lim[3] - c.world_z) * (panel.bottom - panel.top) / (lim[3] - lim[2]) + panel.top - 16;
    EXPECT_FLOAT_EQ(x, c.x);
    EXPECT_FLOAT_EQ(y, c.y);
    ui_view_t* icon = w->find_view(1000);
    icon->move_to(x, y);
    expect_rect(icon->rect, c.x, c.x + 32, c.up_top, c.up_top - 32);
    f32 px = 0.0f;
    f32 py = 0.0f;
    icon->position(&px, &py);
    EXPECT_FLOAT_EQ(px, c.x);
    EXPECT_FLOAT_EQ(py, c.y);
    // The icon's glyph is drawn inside its new rectangle.
    frames(1);
    EXPECT_EQ(drawn(1000), "x");
    for (u32 i = 0; i < draws.count; ++i) {
        if (draws.items[i].view_id != 1000) continue;
        EXPECT_GE(draws.items[i].quad.box.left, c.x);
        EXPECT_LE(draws.items[i].quad.box.top, c.up_top);
        EXPECT_GE(draws.items[i].quad.box.bottom, c.up_top - 32);
    }
}
INSTANTIATE_TEST_SUITE_P(cases, screen_positions_icon_t, testing::ValuesIn(icon_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A sliding group lies partly off the reference screen (W 1024, H 768); its in position is where
// it just fits: x < 0 gives (0, y); x2 > W gives (W - width, y); y < 0 gives (x, 0); y2 > H gives
// (x, H - height), in screen positions. Each row's layout rectangle is written upward.
struct group_case_t {
    const char* name;
    const char* area;    // left right top bottom, y upward
    f32 out_x, out_y;    // its screen position
    f32 in_x, in_y;      // where the rule puts it
    ui_rect_t in_rect;   // its rectangle there, y upward
};
const group_case_t group_cases[] = {
    {"off_the_left", "-200 0 400 300", -200, 368, 0, 368, {0, 200, 400, 300}},
    {"off_the_right", "924 1124 400 300", 924, 368, 824, 368, {824, 1024, 400, 300}},
    {"above_the_top", "400 600 868 668", 400, -100, 400, 0, {400, 600, 768, 568}},
    {"below_the_bottom", "400 600 50 -150", 400, 718, 400, 568, {400, 600, 200, 0}},
};
class screen_positions_group_t : public screen_positions_t, public testing::WithParamInterface<group_case_t> {};

TEST_P(screen_positions_group_t, a_sliding_group_comes_in_just_onto_the_screen)
{
    const group_case_t& c = GetParam();
    ui_window_t* w = open(std::string("entity \"ui.comp.common.text\" { evalues { \"id\" : \"30\" \"area\" : \"") + c.area +
                          "\" } }\n");
    ASSERT_NE(w, nullptr);
    ui_view_t* group = w->find_view(30);
    f32 sw = 0.0f;
    f32 sh = 0.0f;
    ui_get_reference_mode(&sw, &sh);
    const ui_rect_t r = group->screen_rect();
    EXPECT_FLOAT_EQ(r.left, c.out_x);
    EXPECT_FLOAT_EQ(r.top, c.out_y);
    f32 in_x = r.left;
    f32 in_y = r.top;
    if (r.left < 0) in_x = 0;
    else if (r.right > sw) in_x = sw - (r.right - r.left);
    else if (r.top < 0) in_y = 0;
    else if (r.bottom > sh) in_y = sh - (r.bottom - r.top);
    EXPECT_FLOAT_EQ(in_x, c.in_x);
    EXPECT_FLOAT_EQ(in_y, c.in_y);
    // Sliding in: steps of 50 along the direction, then the last move to the in position.
    const f32 dir_x = in_x > r.left ? 1.0f : in_x < r.left ? -1.0f : 0.0f;
    const f32 dir_y = in_y > r.top ? 1.0f : in_y < r.top ? -1.0f : 0.0f;
    f32 x = r.left;
    f32 y = r.top;
    for (int step = 0; step < 100 && (std::abs(x - in_x) >= 50 || std::abs(y - in_y) >= 50); ++step) {
        group->position(&x, &y);
        group->move_to(x + dir_x * 50, y + dir_y * 50);
        group->position(&x, &y);
    }
    group->move_to(in_x, in_y);
    expect_rect(group->rect, c.in_rect.left, c.in_rect.right, c.in_rect.top, c.in_rect.bottom);
    // Back out: the position it was registered at.
    group->move_to(c.out_x, c.out_y);
    const ui_rect_t back = group->screen_rect();
    EXPECT_FLOAT_EQ(back.left, c.out_x);
    EXPECT_FLOAT_EQ(back.top, c.out_y);
}
INSTANTIATE_TEST_SUITE_P(cases, screen_positions_group_t, testing::ValuesIn(group_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A list of 128 units with items of 32 and a gap of 8: slot n's top is 128 - 40 n upward, so
// rows 0, 1, 2 (a fourth of 32 would end below 0). The slider after it is sized to the list and
// put beside it: its left at the list's right, its top and bottom those of the list.
TEST_F(screen_positions_t, list_slots_go_down_from_the_top_and_the_slider_stands_beside_the_list)
{
    ui_window_t* w = open(
        "entity \"ui.comp.common.list\" { evalues { \"id\" : \"5\" \"area\" : \"100 300 428 300\" \"item_height\" : \"32\" "
        "\"item_gap\" : \"8\" \"slider_management\" : \"true\" } }\n"
        "entity \"ui.comp.common.slider\" { evalues { \"id\" : \"6\" \"area\" : \"700 720 50 10\" } }\n");
    ASSERT_NE(w, nullptr);
    auto* list = static_cast<ui_list_t*>(w->find_view(5));
    for (const char* text : {"a", "b", "c", "d", "e"}) {
        ui_list_item_t item;
        item.pml = text;
        item.text = text;
        item.mask = ui_item_pml | ui_item_text;
        (void)list->insert_item(&item, 99);
    }
    frames(2);
    ASSERT_EQ(list->rows, 3u);
    const f32 tops[3] = {428, 388, 348};
    for (u32 n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const ui_view_t* b = list->button_at(n);
        expect_rect(b->rect, 100, 300, tops[n], tops[n] - 32);
        f32 x = 0.0f;
        f32 y = 0.0f;
        b->position(&x, &y);
        EXPECT_FLOAT_EQ(x, 100.0f);
        EXPECT_FLOAT_EQ(y, 768.0f - tops[n]);   // downward: 340, 380, 420
    }
    const ui_view_t* slider = w->find_view(6);
    expect_rect(slider->rect, 300, 320, 428, 300);
    const ui_rect_t beside = slider->screen_rect();
    expect_rect(beside, 300, 320, 340, 468);
}

}  // namespace
