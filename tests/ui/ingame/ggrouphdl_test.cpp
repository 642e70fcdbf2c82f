// The sliding groups of the play-time displays: which views become groups and where they come
// in, the slide step and its arrival, requests while a group slides or rests in, placing without
// a slide, and hiding mid-slide.
#include "ui/ingame/ggrouphdl.h"

#include <string>
#include <utility>
#include <vector>

#include "testkit/ui_fixture.h"
#include "tests/support/module_host.h"

namespace {

// A display that registers its views 1 to 5 as groups 1 to 5 on creation, recording every
// notice as (id, state), starts and arrivals apart.
class test_grouphdl_t : public ggrouphdl_t {
public:
    std::vector<std::pair<i32, u8>> starts;
    std::vector<std::pair<i32, u8>> arrivals;
    f32 speed = 1000.0f;

    void on_wcreate() override
    {
        ggrouphdl_t::on_wcreate();
        for (u32 id = 1; id <= 5; ++id)
            if (ui_view_t* v = window->find_view(id)) register_group(v->item, static_cast<i32>(id), -speed);
    }
    void on_slide_start(i32 id, u8 state) override { starts.emplace_back(id, state); }
    void on_slide_done(i32 id, u8 state) override { arrivals.emplace_back(id, state); }
};

const entity_reg_t group_regs[] = {tk_entity_reg<test_grouphdl_t>("ui.handler.test.groups"),
                                   tk_entity_reg<ui_group_e>("ui.comp.group")};

// Areas are left right top bottom, y upward, on the 1024 x 768 reference screen. Group 1 waits
// left of the screen, 2 right of it, 3 above, 4 below; view 5 lies wholly on the screen.
const char* const group_layout =
    "entity \"ui.handler.test.groups\" { }\n"
    "entity \"ui.comp.group\" { evalues { \"id\" : \"1\" \"area\" : \"-300 0 500 100\" } }\n"
    "entity \"ui.comp.group\" { evalues { \"id\" : \"2\" \"area\" : \"1000 1200 700 600\" } }\n"
    "entity \"ui.comp.group\" { evalues { \"id\" : \"3\" \"area\" : \"100 300 800 700\" } }\n"
    "entity \"ui.comp.group\" { evalues { \"id\" : \"4\" \"area\" : \"500 600 50 -30\" } }\n"
    "entity \"ui.comp.group\" { evalues { \"id\" : \"5\" \"area\" : \"10 20 30 20\" } }\n";

class ggrouphdl_t_window : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        module_bind_host_for_tests();
        for (const entity_reg_t& r : group_regs) ASSERT_TRUE(entity_register(&r));
        ui_window_t* w = open_window(group_layout, "game", "groups");
        ASSERT_NE(w, nullptr);
        window = w;
        hdl = dynamic_cast<test_grouphdl_t*>(w->get_handler());
        ASSERT_NE(hdl, nullptr);
    }
    void TearDown() override
    {
        ui_wremove_all();
        for (const entity_reg_t& r : group_regs) entity_unregister(&r);
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }
    std::pair<f32, f32> at(u32 id) const
    {
        f32 x = 0.0f, y = 0.0f;
        window->find_view(id)->position(&x, &y);
        return {x, y};
    }
    // Steps until nothing slides (at most n steps); the steps taken.
    int settle(f32 dt, int n = 100)
    {
        int steps = 0;
        while (hdl->sliding && steps < n) {
            hdl->step_slide(dt);
            ++steps;
        }
        return steps;
    }

    ui_window_t* window = nullptr;
    test_grouphdl_t* hdl = nullptr;
};

using pos_t = std::pair<f32, f32>;
using notice_t = std::pair<i32, u8>;

// Each side of the screen gives its direction and the place where the view just fits; the view
// on the screen is no group.
TEST_F(ggrouphdl_t_window, each_side_gives_its_direction_and_in_position_and_a_view_on_screen_is_none)
{
    struct side_case_t {
        i32 id;
        f32 dir_x, dir_y, out_x, out_y, in_x, in_y;
    };
    const side_case_t cases[] = {
        {1, 1.0f, 0.0f, -300.0f, 268.0f, 0.0f, 268.0f},    // left: in at x 0
        {2, -1.0f, 0.0f, 1000.0f, 68.0f, 824.0f, 68.0f},   // right: in at 1024 - 200
        {3, 0.0f, 1.0f, 100.0f, -32.0f, 100.0f, 0.0f},     // above: in at the top
        {4, 0.0f, -1.0f, 500.0f, 718.0f, 500.0f, 688.0f},  // below: in at 768 - 80
    };
    EXPECT_EQ(hdl->groups.get_count(), 4u);
    for (const side_case_t& c : cases) {
        SCOPED_TRACE(c.id);
        const ggroup_t* g = hdl->find_group(c.id);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->speed, 1000.0f);   // the absolute value of the speed given
        EXPECT_EQ(g->dir_x, c.dir_x);
        EXPECT_EQ(g->dir_y, c.dir_y);
        EXPECT_EQ(pos_t(g->out_x, g->out_y), pos_t(c.out_x, c.out_y));
        EXPECT_EQ(pos_t(g->in_x, g->in_y), pos_t(c.in_x, c.in_y));
        EXPECT_EQ(g->state, 0);
    }
    EXPECT_EQ(hdl->find_group(5), nullptr);
    hdl->scroll(5);
    EXPECT_EQ(log_count_containing(msg_error, "trying to scroll unregistered group"), 1);
    EXPECT_EQ(hdl->sliding, nullptr);
    hdl->move(5, 1);
    EXPECT_EQ(log_count_containing(msg_error, "trying to move unregistered group"), 1);
    EXPECT_TRUE(hdl->starts.empty());
}

// A group slides in by speed x frame time a step and arrives on its in position; requested again
// it slides out the same way.
TEST_F(ggrouphdl_t_window, a_group_slides_in_step_by_step_and_back_out)
{
    hdl->scroll(1);
    EXPECT_EQ(hdl->starts, (std::vector<notice_t>{{1, 0}}));
    hdl->step_slide(0.1f);   // 100 units
    EXPECT_EQ(at(1), pos_t(-200.0f, 268.0f));
    EXPECT_EQ(settle(0.1f), 3);   // two more steps, then the arrival
    EXPECT_EQ(at(1), pos_t(0.0f, 268.0f));
    EXPECT_EQ(hdl->arrivals, (std::vector<notice_t>{{1, 1}}));
    EXPECT_EQ(hdl->shown, hdl->find_group(1));
    hdl->scroll(1);   // the shown group again: out at the normal speed
    EXPECT_EQ(hdl->starts.back(), notice_t(1, 1));
    EXPECT_EQ(hdl->pending, nullptr);
    hdl->step_slide(0.1f);
    EXPECT_EQ(at(1), pos_t(-100.0f, 268.0f));
    settle(0.1f);
    EXPECT_EQ(at(1), pos_t(-300.0f, 268.0f));
    EXPECT_EQ(hdl->arrivals.back(), notice_t(1, 0));
    EXPECT_EQ(hdl->shown, nullptr);

    hdl->scroll(3);   // from above: y grows downward towards 0
    hdl->step_slide(0.01f);
    EXPECT_EQ(at(3), pos_t(100.0f, -22.0f));
}

// A step below half a unit (a slow group or a very short frame) arrives at once.
TEST_F(ggrouphdl_t_window, a_step_below_half_a_unit_arrives_at_once)
{
    hdl->scroll(2);
    hdl->step_slide(0.0004f);   // 0.4 units
    EXPECT_EQ(at(2), pos_t(824.0f, 68.0f));
    EXPECT_EQ(hdl->arrivals, (std::vector<notice_t>{{2, 1}}));
    EXPECT_EQ(hdl->sliding, nullptr);
}

// Another group requested while one is shown: the shown one slides out at double speed, then the
// requested one slides in.
TEST_F(ggrouphdl_t_window, another_group_while_one_is_shown_goes_out_at_double_speed_then_in)
{
    hdl->scroll(1);
    settle(0.1f);
    hdl->starts.clear();
    hdl->arrivals.clear();
    hdl->scroll(2);
    EXPECT_EQ(hdl->sliding, hdl->find_group(1));
    EXPECT_EQ(hdl->pending, hdl->find_group(2));
    EXPECT_TRUE(hdl->starts.empty());   // the way out starts no notice of its own
    hdl->step_slide(0.1f);
    EXPECT_EQ(at(1), pos_t(-200.0f, 268.0f));   // 200 units: double speed
    hdl->step_slide(0.1f);
    EXPECT_EQ(at(1), pos_t(-300.0f, 268.0f));   // 100 left, below the step: arrived
    EXPECT_EQ(hdl->arrivals, (std::vector<notice_t>{{1, 0}}));
    EXPECT_EQ(hdl->starts, (std::vector<notice_t>{{2, 0}}));
    EXPECT_EQ(hdl->sliding, hdl->find_group(2));
    EXPECT_EQ(hdl->pending, nullptr);
    hdl->step_slide(0.1f);
    EXPECT_EQ(at(2), pos_t(900.0f, 68.0f));   // back at the normal speed
    settle(0.1f);
    EXPECT_EQ(hdl->shown, hdl->find_group(2));
}

// Two requests during one slide keep only the last; it runs after the current slide, which is
// also the one that brings the arrived group straight back out.
TEST_F(ggrouphdl_t_window, two_requests_during_a_slide_keep_the_last)
{
    hdl->scroll(1);
    hdl->scroll(3);
    hdl->scroll(4);
    EXPECT_EQ(hdl->pending, hdl->find_group(4));
    settle(0.1f);
    EXPECT_EQ(hdl->arrivals, (std::vector<notice_t>{{1, 1}, {1, 0}, {4, 1}}));
    EXPECT_EQ(hdl->starts, (std::vector<notice_t>{{1, 0}, {1, 1}, {4, 0}}));
    EXPECT_EQ(at(3), pos_t(100.0f, -32.0f));   // never moved
    EXPECT_EQ(at(4), pos_t(500.0f, 688.0f));
}

// Hiding the window mid-slide puts the group back out and says so; nothing slides afterwards.
TEST_F(ggrouphdl_t_window, hiding_mid_slide_snaps_the_group_out)
{
    hdl->scroll(1);
    hdl->scroll(2);
    hdl->step_slide(0.1f);
    ASSERT_NE(at(1), pos_t(-300.0f, 268.0f));
    ASSERT_TRUE(ui_whide(window->item));
    EXPECT_EQ(at(1), pos_t(-300.0f, 268.0f));
    EXPECT_EQ(hdl->arrivals, (std::vector<notice_t>{{1, 0}}));
    EXPECT_EQ(hdl->sliding, nullptr);
    EXPECT_EQ(hdl->pending, nullptr);
    EXPECT_EQ(hdl->find_group(1)->state, 0);
}

// move places without a slide and notifies around it; to the state the group has, nothing.
TEST_F(ggrouphdl_t_window, move_places_at_once_and_its_own_state_is_no_notice)
{
    hdl->move(4, 1);
    EXPECT_EQ(at(4), pos_t(500.0f, 688.0f));
    EXPECT_EQ(hdl->starts, (std::vector<notice_t>{{4, 0}}));
    EXPECT_EQ(hdl->arrivals, (std::vector<notice_t>{{4, 1}}));
    EXPECT_EQ(hdl->shown, nullptr);   // placing is no slide
    hdl->move(4, 1);
    hdl->move(1, 0);
    EXPECT_EQ(hdl->starts.size(), 1u);
    EXPECT_EQ(hdl->arrivals.size(), 1u);
    hdl->move(4, 0);
    EXPECT_EQ(at(4), pos_t(500.0f, 718.0f));
}

// Records come from the one pool of every display and go back when the window goes.
TEST_F(ggrouphdl_t_window, destroying_the_window_frees_the_records_and_their_view_references)
{
    c_item_t* view_item = window->find_view(1)->item;
    host->ci_inc_refs(view_item);   // keep it for the count after the window goes
    ASSERT_TRUE(ui_wremove(window->item));
    EXPECT_EQ(view_item->refs, 1);   // only this test's own
    host->ci_dec_refs(view_item);
}

}  // namespace
