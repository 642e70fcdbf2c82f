// The weapon preview in a window: zooming and turning by the pointer, opening and closing, the
// scope at the weapon's "scope" bone, and the definitions it cannot use.
#include "ui/toolkit/ui_weapon.h"

#include <array>
#include <cstdio>

#include "tests/ui/toolkit/preview_fixture.h"

namespace {

class ui_weapon_test : public preview_fixture_t {
protected:
    ui_weapon_t* shown_weapon()
    {
        ui_weapon_t* view = open_view<ui_weapon_t>("ui.comp.weapon");
        if (view) view->set_weapon(equipment("w"));
        return view;
    }
};

// Each row presses the first button at (200, 200), moves to (200, 200 + dy) and releases.
TEST_F(ui_weapon_test, moving_up_while_turning_narrows_the_fov_within_16_to_33)
{
    struct row_t { const char* name; f32 start, dy, fov; };
    const row_t rows[] = {
        {"up_100_lowers_by_8_5", 33.0f, 100.0f, 24.5f},
        {"never_below_16", 20.0f, 100.0f, 16.0f},
        {"down_stops_at_33", 30.0f, -100.0f, 33.0f},
        {"down_20_raises_by_1_7", 20.0f, -20.0f, 21.7f},
    };
    ui_weapon_t* view = shown_weapon();
    ASSERT_NE(view, nullptr);
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        view->fov = r.start;
        drag(200, 200, 200, 200 + r.dy);
        EXPECT_NEAR(view->fov, r.fov, 1e-4f);
    }
    EXPECT_FALSE(view->rotating);
}

TEST_F(ui_weapon_test, a_right_click_opens_a_second_closes_and_one_during_the_animation_does_nothing)
{
    ui_weapon_t* view = shown_weapon();
    ASSERT_NE(view, nullptr);
    ASSERT_GE(view->open_behaviour, 0);
    ASSERT_GE(view->close_behaviour, 0);
    EXPECT_EQ(view->state, ui_weapon_closed);
    click(200, 200, ui_mouse_second);
    EXPECT_EQ(view->state, ui_weapon_moving);
    EXPECT_EQ(view->next_state, ui_weapon_open);
    click(200, 200, ui_mouse_second);   // while opening
    EXPECT_EQ(view->state, ui_weapon_moving);
    EXPECT_EQ(view->next_state, ui_weapon_open);
    view->on_pba_event(pba_note_ended, view->open_behaviour, 0);
    EXPECT_EQ(view->state, ui_weapon_open);
    click(200, 200, ui_mouse_second);
    EXPECT_EQ(view->next_state, ui_weapon_closed);
    view->on_pba_event(pba_note_ended, view->close_behaviour, 0);
    EXPECT_EQ(view->state, ui_weapon_closed);
    EXPECT_EQ(view->next_state, 0);
}

// The view's rectangle (100, 100)-(400, 400) of the 1024 x 768 reference screen (y upward): its
// viewport starts 368 pixels from the top.
TEST_F(ui_weapon_test, the_frame_renders_the_weapon_and_its_scope_at_the_scope_bone)
{
    ui_weapon_t* view = shown_weapon();
    ASSERT_NE(view, nullptr);
    view->set_scope(equipment("scope4x"));
    ASSERT_NE(view->scope_model, nullptr);
    host_gfx_log_matrix_axes(true);
    render_frame();
    host_gfx_log_matrix_axes(false);
    const std::vector<std::string> log = calls();
    const i32 begin = host_gfx_find_call("draw_ui_scene(0, 1)", 0);
    ASSERT_GE(begin, 0);
    EXPECT_EQ(log[static_cast<size_t>(begin) + 1], "gfx_viewport(0, 100, 368, 300, 300)");
    EXPECT_EQ(log[static_cast<size_t>(begin) + 2], "gfx_view(0, 2.0, 1000.0, 33.0)");
    const i32 end = host_gfx_find_call("draw_ui_scene_end(0, 1)", begin);
    i32 draws = 0;
    for (i32 i = begin; i < end; ++i) draws += log[static_cast<size_t>(i)].rfind("gfx_draw(", 0) == 0;
    EXPECT_EQ(draws, 2);   // the frame and the tube
    EXPECT_EQ(gfx_live_protos(), 0);
    // The world matrix each is drawn at: the weapon's "scope" bone (5 up) meets the scope's (1 below
    // its origin), so the scope stands 6 along the weapon's own up axis from the weapon.
    std::vector<std::array<f32, 12>> placed;
    for (i32 i = begin; i < end; ++i) {
        std::array<f32, 12> m{};
        if (std::sscanf(log[static_cast<size_t>(i)].c_str(),
                        "gfx_matrix_load(0, 1, %f %f %f) x %f %f %f y %f %f %f z %f %f %f", &m[0], &m[1], &m[2],
                        &m[3], &m[4], &m[5], &m[6], &m[7], &m[8], &m[9], &m[10], &m[11]) == 12)
            placed.push_back(m);
    }
    ASSERT_EQ(placed.size(), 2u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(placed[1][k] - placed[0][k], 6.0f * placed[0][6 + k], 0.15f) << "component " << k;
        EXPECT_NEAR(placed[1][6 + k], placed[0][6 + k], 0.05f) << "the scope turns with the weapon";
    }
}

TEST_F(ui_weapon_test, missing_weapon_or_scope_models_are_reported_and_draw_nothing_or_nothing_attached)
{
    ui_weapon_t* view = open_view<ui_weapon_t>("ui.comp.weapon");
    ASSERT_NE(view, nullptr);
    view->set_weapon(equipment("none"));
    EXPECT_EQ(log_count_containing(msg_error, "couldn't create weapon '/weapons/none/showroom/_weapon.pba'"), 1);
    EXPECT_EQ(view->instance, nullptr);
    view->set_weapon(equipment("w"));
    view->set_scope(equipment("broken_scope"));
    EXPECT_EQ(log_count_containing(msg_error, "cannot create model '/models/none.psx' for scope 'Broken Scope'"), 1);
    EXPECT_EQ(view->scope_model, nullptr);
    render_frame();
    i32 draws = 0;
    for (const std::string& line : calls()) draws += line.rfind("gfx_draw(", 0) == 0;
    EXPECT_EQ(draws, 1);   // the weapon alone
}

}  // namespace
