// The scope's zoom steps within its range and its delay; on a scope window over a bridge of its
// own, the camera settings it imposes and gives back, its parking off the screen, and the range
// finder along the drawn camera's view against a board of targets.
#include "ui/ingame/gscopehdl.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "module/module.h"
#include "testkit/screen_kit.h"
#include "testkit/ui_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/entity_item.h"
#include "tolv/gfx_view.h"
#include "ui/ingame/range_targets.h"

namespace {

// Range (2, 8, step 3): in goes 2, 5, 8 and stops; out goes 8, 5, 2.
TEST(gscopehdl_t, zoom_steps_within_the_range_and_at_most_once_per_delay)
{
    gscopehdl_t scope;
    scope.set_zoom_range(2.0f, 8.0f, 3.0f);
    EXPECT_EQ(scope.magnification, 2.0f);
    scope.applied = true;
    std::vector<f32> seen;
    for (bool in : {true, true, true, false, false, false}) {
        scope.zoom_delay = 0.0f;
        scope.zoom(in);
        seen.push_back(scope.magnification);
    }
    EXPECT_EQ(seen, (std::vector<f32>{5.0f, 8.0f, 8.0f, 5.0f, 2.0f, 2.0f}));

    scope.zoom_delay = 0.0f;
    scope.zoom(true);
    scope.zoom(true);   // within 0.07 s of the last step: dropped
    EXPECT_EQ(scope.magnification, 5.0f);
    EXPECT_FLOAT_EQ(scope.zoom_delay, 0.07f);

    scope.zoom_delay = 0.0f;
    scope.hidden = true;
    scope.zoom(true);
    EXPECT_EQ(scope.magnification, 5.0f);
    scope.hidden = false;
    scope.applied = false;
    scope.zoom(true);
    EXPECT_EQ(scope.magnification, 5.0f);
}

// A view that keeps the "value" the scope writes.
class scope_readout_t : public ui_view_t {
public:
    char value[64] = {};
    static const evalue_def_t values[];
    const evalue_def_t* get_evalue_root() const override { return values; }
};
const evalue_def_t scope_readout_t::values[] = {
    {"value", "", ev_string, 0, 64, ev_field<&scope_readout_t::value>, nullptr, nullptr, ui_view_value_chain},
};

// Projectile targets for the range finder: square boards facing +x, 200 units a side, at the
// x of each entry; what the level's shootables manager answers for real targets.
class scope_target_board_t : public entity_t, public range_targets_t {
public:
    std::vector<vec3> boards;   // board centres, world units

    bool nearest_target(const vec3& from, const vec3& to, vec3* point) const override
    {
        bool found = false;
        f32 best = 2.0f;
        for (const vec3& b : boards) {
            if (from.x == to.x) continue;
            const f32 t = (b.x - from.x) / (to.x - from.x);
            const vec3 at = from + (to - from) * t;
            if (t < 0.0f || t > 1.0f || std::abs(at.y - b.y) > 100.0f || std::abs(at.z - b.z) > 100.0f) continue;
            if (t < best) {
                best = t;
                *point = at;
                found = true;
            }
        }
        return found;
    }
};

const entity_reg_t scope_regs[] = {tk_entity_reg<gscopehdl_t>("ui.handler.ingame.scope"),
                                   tk_entity_reg<scope_readout_t>("ui.test.scope_readout")};

// The camera at (100, 50, 200) turned a quarter about +y: it looks along -x.
const f32 turned_camera[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 100, 50, 200, 1};

class gscopehdl_t_window : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        module_bind_host_for_tests();
        for (const entity_reg_t& r : scope_regs) ASSERT_TRUE(entity_register(&r));
        own = std::make_unique<screen_bridge_t>(2);
        ASSERT_NE(own->bridge, nullptr);
        bridge()->near_clip = 10.0f;
        bridge()->far_clip = 8000.0f;
        bridge()->fov = 65.0f;
        bridge()->look_scale = 2.0f;
        board_item = host->mm_sys_get_new_anitem(nullptr, static_cast<entity_base_t*>(&board));
        ASSERT_NE(board_item, nullptr);
        ASSERT_TRUE(bridge()->register_slot(slot_shootables_manager, board_item));
        gfx_camera_load(turned_camera);
    }
    void TearDown() override
    {
        ui_wremove_all();
        (void)bridge()->release_slot(slot_shootables_manager, board_item);
        own.reset();
        host->ci_dec_refs(board_item);
        gfx_camera_reset();
        for (const entity_reg_t& r : scope_regs) entity_unregister(&r);
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }
    game_bridge_t* bridge() const { return own->bridge; }
    // A scope window, with the range read-out when readout is set; its handler.
    gscopehdl_t* open_scope(bool readout)
    {
        std::string layout = "entity \"ui.handler.ingame.scope\" { }\n";
        if (readout) layout += "entity \"ui.test.scope_readout\" { evalues { \"id\" : \"2\" } }\n";
        ui_window_t* w = open_window(layout);
        window = w;
        return w ? dynamic_cast<gscopehdl_t*>(w->get_handler()) : nullptr;
    }
    std::string readout() const
    {
        const auto* v = window ? dynamic_cast<const scope_readout_t*>(window->find_view(scope_range_view)) : nullptr;
        return v ? v->value : "(none)";
    }

    std::unique_ptr<screen_bridge_t> own;   // made once the host is bound
    scope_target_board_t board;
    c_item_t* board_item = nullptr;
    ui_window_t* window = nullptr;
};

TEST_F(gscopehdl_t_window, a_shown_scope_narrows_the_view_and_hiding_gives_back_the_four_values)
{
    gscopehdl_t* scope = open_scope(false);
    ASSERT_NE(scope, nullptr);
    EXPECT_FALSE(scope->has_range);
    scope->set_zoom_range(4.0f, 8.0f, 2.0f);
    frames(1);
    ASSERT_TRUE(scope->applied);
    EXPECT_EQ(bridge()->near_clip, 20.0f);
    EXPECT_FLOAT_EQ(bridge()->far_clip, 10400.0f);
    EXPECT_NEAR(bridge()->fov, 18.0987f, 1e-3f);
    EXPECT_NEAR(bridge()->look_scale, 2.0f / (1.3f * 1.3f * 1.3f * 1.3f), 1e-5f);
    EXPECT_EQ(bridge()->slow, 1);

    (void)ui_whide(scope->window_item);
    EXPECT_FALSE(scope->applied);
    EXPECT_EQ(bridge()->near_clip, 10.0f);
    EXPECT_EQ(bridge()->far_clip, 8000.0f);
    EXPECT_EQ(bridge()->fov, 65.0f);
    EXPECT_EQ(bridge()->look_scale, 2.0f);
    EXPECT_EQ(bridge()->slow, 0);

    // Parked: the camera is given back at once and the overlay stays off while shown.
    (void)ui_wshow(scope->window_item, 0);
    frames(1);
    ASSERT_TRUE(scope->applied);
    scope->set_hidden(true);
    EXPECT_FALSE(scope->applied);
    EXPECT_EQ(bridge()->far_clip, 8000.0f);
    f32 x = -1.0f, y = -1.0f;
    window->root->position(&x, &y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 1024.0f);
    frames(2);
    EXPECT_FALSE(scope->applied);
    scope->set_hidden(false);
    window->root->position(&x, &y);
    EXPECT_EQ(y, 0.0f);
    frames(1);
    EXPECT_TRUE(scope->applied);
}

// 1 yard = 45.72 units: 30 m (1500 units) reads 32.8 yards on the first frame; 2600 units is
// found in the second segment; with nothing ahead the twentieth frame gives up.
struct range_case_t {
    const char* name;
    std::vector<f32> board_distances;   // units ahead of the camera
    i32 frames;                         // frames until the read-out changes
    const char* readout;
};
const range_case_t range_cases[] = {
    {"a_board_at_30_m", {1500.0f}, 1, "32.8 @@g_ui_yds@@"},
    {"a_board_in_the_second_segment", {2600.0f}, 2, "56.9 @@g_ui_yds@@"},
    {"a_board_at_the_last_segment", {49000.0f}, 20, "1071.7 @@g_ui_yds@@"},
    {"nothing_within_1000_m", {50100.0f}, 20, "@@g_ui_outrange@@"},
};

TEST_F(gscopehdl_t_window, the_range_finder_takes_one_segment_a_frame_along_the_drawn_view)
{
    gscopehdl_t* scope = open_scope(true);
    ASSERT_NE(scope, nullptr);
    ASSERT_TRUE(scope->has_range);
    frames(1);
    EXPECT_EQ(readout(), "@@g_ui_outrange@@");
    for (const range_case_t& c : range_cases) {
        SCOPED_TRACE(c.name);
        board.boards.clear();
        for (f32 d : c.board_distances) board.boards.push_back(vec3(100.0f - d, 50.0f, 200.0f));
        ASSERT_TRUE(window->find_view(scope_range_view)->set_value("value", "before"));
        scope->start_range();
        EXPECT_EQ(scope->range_pos, vec3(100.0f, 50.0f, 200.0f));
        EXPECT_EQ(scope->range_dir, vec3(-2500.0f, 0.0f, 0.0f));
        frames(c.frames - 1);
        EXPECT_EQ(readout(), "before");
        EXPECT_EQ(scope->range_step, c.frames - 1);
        scope->start_range();   // one runs: nothing changes
        EXPECT_EQ(scope->range_step, c.frames - 1);
        frames(1);
        EXPECT_EQ(readout(), c.readout);
        EXPECT_EQ(scope->range_step, -1);
    }
}

// Without the read-out a measurement is armed but never taken.
TEST_F(gscopehdl_t_window, without_the_readout_nothing_is_measured)
{
    gscopehdl_t* scope = open_scope(false);
    ASSERT_NE(scope, nullptr);
    board.boards = {vec3(-1400.0f, 50.0f, 200.0f)};
    frames(1);
    scope->start_range();
    EXPECT_EQ(scope->range_step, 0);
    frames(3);
    EXPECT_EQ(scope->range_step, 0);
}

}  // namespace
