// The hunter preview in a window: the hunter, his hats, turning by the pointer, the shared
// light, the scene it renders into its rectangle, and the definitions it cannot find.
#include "ui/toolkit/ui_hunter.h"
#include "ui/toolkit/ui_weapon.h"

#include <cmath>

#include "tests/ui/toolkit/preview_fixture.h"

namespace {

class ui_hunter_test : public preview_fixture_t {
protected:
    // Parts of the hunter's model shown now, as a string of 0 and 1 by part.
    static std::string shown(const ui_hunter_t* view)
    {
        std::string out;
        auto* inst = view->instance ? static_cast<pba_inst_t*>(view->instance->data) : nullptr;
        const psm_t* psm = inst ? inst->psm() : nullptr;
        for (u32 i = 0; psm && i < psm->part_count; ++i) out += psm->part_visible[i] ? '1' : '0';
        return out;
    }
    // Where the orientation turns the x axis.
    static vec3 x_axis(const ui_hunter_t* view) { return view->orientation.rotate(vec3(1.0f, 0.0f, 0.0f)); }
};

// Parts: body, hat_a, hat_b, hat_c, strap. Model 0 lists hats 1,2,3; model 1 none.
TEST_F(ui_hunter_test, the_hat_is_the_hat_number_modulo_the_hats_and_none_without_hats_or_when_negative)
{
    ui_hunter_t* view = open_view<ui_hunter_t>("ui.comp.hunter");
    ASSERT_NE(view, nullptr);
    struct row_t { const char* name; i32 model, hat; const char* parts; };
    const row_t rows[] = {
        {"hat_5_of_three_is_part_2", 0, 5, "10011"},
        {"hat_0_is_the_first", 0, 0, "11001"},
        {"negative_hat_shows_none", 0, -1, "10001"},
        {"no_hat_parts_shows_none", 1, 2, "10001"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        view->set_hunter(r.model, r.hat, 0);
        EXPECT_EQ(shown(view), r.parts);
    }
}

TEST_F(ui_hunter_test, a_drag_turns_the_model_by_the_pointer_x_change_and_a_second_hunter_keeps_the_turn)
{
    ui_hunter_t* view = open_view<ui_hunter_t>("ui.comp.hunter");
    ASSERT_NE(view, nullptr);
    view->set_hunter(0, 0, 0);   // "view_rot" 0 0 0: no turn
    vec3 x = x_axis(view);
    EXPECT_NEAR(x.x, 1.0f, 1e-4f);
    // 90 degrees about +y, counter-clockwise seen from above, carries +x to -z.
    drag(200, 200, 290, 250);
    x = x_axis(view);
    EXPECT_NEAR(x.x, 0.0f, 1e-4f);
    EXPECT_NEAR(x.z, -1.0f, 1e-4f);
    EXPECT_FALSE(view->rotating);
    view->set_hunter(1, 0, 1);   // "view_rot" 0 45 0 of model 1 is not taken
    x = x_axis(view);
    EXPECT_NEAR(x.z, -1.0f, 1e-4f);
    EXPECT_EQ(log_count_containing(msg_error, "hunter"), 0);
}

TEST_F(ui_hunter_test, releasing_outside_the_view_or_losing_the_capture_ends_the_turning)
{
    ui_hunter_t* view = open_view<ui_hunter_t>("ui.comp.hunter");
    ASSERT_NE(view, nullptr);
    view->set_hunter(0, 0, 0);
    mouse(ui_ev_mouse_down, 200, 200);
    EXPECT_TRUE(view->rotating);
    mouse(ui_ev_mouse_move, 900, 700, ui_mouse_first);
    mouse(ui_ev_mouse_up, 900, 700);   // outside: the view holds the capture
    EXPECT_FALSE(view->rotating);
    mouse(ui_ev_mouse_down, 200, 200);
    EXPECT_TRUE(view->rotating);
    view->notify(ui_notify_capture_end);
    EXPECT_FALSE(view->rotating);
    const quat_t kept = view->orientation;
    mouse(ui_ev_mouse_move, 300, 200);
    EXPECT_EQ(view->orientation.y, kept.y);
}

TEST_F(ui_hunter_test, two_views_share_one_light_freed_with_the_last)
{
    const i64 blocks = host_memory_live_blocks();
    ASSERT_NE(open_view<ui_hunter_t>("ui.comp.hunter", "ui.comp.hunter"), nullptr);
    EXPECT_NE(ui_hunter_t::shared_light(), nullptr);
    ui_wremove_all();
    EXPECT_EQ(ui_hunter_t::shared_light(), nullptr);
    EXPECT_EQ(host_memory_live_blocks(), blocks);
}

// The view's rectangle (100, 100)-(400, 400) of the 1024 x 768 reference screen (y upward): its
// viewport starts 368 pixels from the top.
TEST_F(ui_hunter_test, the_frame_renders_the_hunter_and_his_rifle_into_the_view)
{
    ui_hunter_t* view = open_view<ui_hunter_t>("ui.comp.hunter");
    ASSERT_NE(view, nullptr);
    view->set_hunter(0, 1, 0);   // body, hat_b, strap shown
    ASSERT_GE(view->rifle_bone, 0);
    render_frame();
    const std::vector<std::string> log = calls();
    const i32 begin = host_gfx_find_call("draw_ui_scene(0, 1)", 0);
    ASSERT_GE(begin, 0);
    EXPECT_EQ(log[static_cast<size_t>(begin) + 1], "gfx_viewport(0, 100, 368, 300, 300)");
    EXPECT_EQ(log[static_cast<size_t>(begin) + 2], "gfx_view(0, 2.0, 1000.0, 33.0)");
    const i32 end = host_gfx_find_call("draw_ui_scene_end(0, 1)", begin);
    ASSERT_GT(end, begin);
    i32 draws = 0;
    for (i32 i = begin; i < end; ++i) draws += log[static_cast<size_t>(i)].rfind("gfx_draw(", 0) == 0;
    EXPECT_EQ(draws, 3 + 2);   // the hunter's three parts shown and the rifle's two
    EXPECT_EQ(log[static_cast<size_t>(end) - 1], "gfx_viewport(0, 0, 0, 1024, 768)");
    EXPECT_EQ(gfx_view_depth(), 0);
    EXPECT_EQ(gfx_live_protos(), 0);   // the table is cleared
}

TEST_F(ui_hunter_test, missing_definitions_are_reported_and_nothing_is_drawn)
{
    ui_hunter_t* view = open_view<ui_hunter_t>("ui.comp.hunter");
    ASSERT_NE(view, nullptr);
    view->set_hunter(7, 0, 0);
    EXPECT_EQ(log_count_containing(msg_error, "cannot find model or camo"), 1);
    view->set_hunter(0, 0, 9);
    EXPECT_EQ(log_count_containing(msg_error, "cannot find model or camo"), 2);
    view->set_hunter(2, 0, 0);
    EXPECT_EQ(log_count_containing(msg_error, "couldn't create hunter '/models/none.pba'"), 1);
    EXPECT_EQ(view->instance, nullptr);
    render_frame();
    EXPECT_EQ(host_gfx_find_call("gfx_view(", 0), -1);
}

}  // namespace

namespace {

// Once a frame of each has been drawn, the next frames of a hunter and a weapon preview, their
// animations running, take nothing from the host.
TEST_F(ui_hunter_test, drawn_previews_take_no_host_memory_once_warm)
{
    ui_hunter_t* hunter = open_view<ui_hunter_t>("ui.comp.hunter", "ui.comp.weapon");
    ASSERT_NE(hunter, nullptr);
    hunter->set_hunter(0, 1, 0);
    auto* weapon = static_cast<ui_weapon_t*>(hunter->window->find_view(2));
    ASSERT_NE(weapon, nullptr);
    weapon->set_weapon(equipment("w"));
    weapon->set_scope(equipment("scope4x"));
    for (int frame = 0; frame < 2; ++frame) {
        hunter->handler();
        weapon->handler();
        render_frame();
    }
    const i64 before = host_memory_allocations();
    for (int frame = 0; frame < 3; ++frame) {
        hunter->handler();
        weapon->handler();
        render_frame();
    }
    EXPECT_EQ(host_memory_allocations() - before, 0);
    EXPECT_GT(host_gfx_find_call("draw_ui_scene_end(0, 2)", 0), 0);   // both were drawn
}

}  // namespace
