// The grunt call played as a player plays it, through the host's input alone: the demo mission
// "Stag and doe" from the missions screen, the call dragged from its items screen into the first
// item slot, the hunt started, a walk of 13 s from the start square to the stag's bearing, and key
// 1 pressed lying down, some 45 m from him. The stag, well within the call's reach (425 m) and
// grazing calmly, answers it: he turns round at a trot and comes over the meadow to where the
// call was used, to within the arrival radius of an answered call (30 m) and a step, without
// taking flight. A buck that comes to a call sees a crouched caller in the open from 3375 units
// and takes flight; lying down the caller is seen from half the sight's reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "actors/actors.h"
#include "ai/ai.h"
#include "testkit/hunt_driver.h"
#include "testkit/move_driver.h"
#include "tolv/ui_window.h"
#include "ui/menus/menus.h"

namespace {

constexpr int listen_seconds = 20;    // watched after the key
constexpr f32 walk_seconds = 13.0f;   // the walk from the start before the call
// The walk's way, degrees right of straight away from the stag: south-west over the open meadow.
// Straight away from him the caller ends up behind the grazing stag, whose wide turn at a trot
// carries him off for some 6 s before he comes.
constexpr f32 walk_turn = 90.0f;
constexpr f32 called_reach = 1600.0f; // units: an answered call's arrival radius (1500) and a step
constexpr int turn_seconds = 6;       // a trotting buck facing away has turned round by then
constexpr f32 gallop_speed = 350.0f;  // units a second: a buck trots at 220 and flees at 450 to 550
constexpr f32 steady_slack = 10.0f;   // units a second's distance may stand above the second's before

f32 flat_distance(const vec3& a, const vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

// The stag's way after the call as the caller sees it, a sample each second.
struct approach_t {
    f32 distance[listen_seconds + 1] = {};   // to the caller, units; [0] at the key
    f32 fastest = 0.0f;                      // units he went in one second, the most
    int closing_from = -1;                   // the first second nearer than the one before; -1 never
    int rises = 0;                           // seconds after that, before he is within reach, that
                                             //   end farther off than the one before (past the slack)
    f32 nearest = 0.0f;                      // units
};

class equip_call_play_t : public testing::Test {
protected:
    void SetUp() override { home = play_home("tarnwold-call"); }
    void TearDown() override
    {
        (void)driver.quit();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }

    // The missions screen's items screen, the call dragged into the first slot, back, and the
    // demo mission started; false with the step in failure.
    bool start_with_the_call()
    {
        if (!driver.boot({"set g_bullet_time 0"})) return step("boot");
        if (!driver.run_until([] { return hunt_driver_t::window_shown("menu", "main"); }, 300)) return step("the main menu");
        driver.run(30);
        if (!driver.click("menu", "main", mmain_missions_button)) return step("the missions button");
        if (!driver.run_until([] { return hunt_driver_t::window_shown("menu", "user_missions"); }, 60)) return step("the missions screen");
        if (hunt_driver_t::window_shown("modal", "editor_warning") && !driver.click("modal", "editor_warning", userwarn_close_view))
            return step("the editor warning");
        if (!driver.click("menu", "user_missions", missions_items_view)) return step("the items button");
        if (!driver.run_until([] { return hunt_driver_t::window_shown("menu", "eq_items"); }, 60)) return step("the items screen");
        driver.run(5);
        if (!driver.drag_entry("menu", "eq_items", meq_list_view, "grunt_call", meq_items_first_slot_view)) return step("the drag");
        driver.run(2);
        const ui_window_t* window = ui_window_of(ui_wget("menu", "eq_items"));
        const auto* screen = window ? dynamic_cast<const meq_itemshdl_t*>(window->get_handler()) : nullptr;
        if (!screen || std::strcmp(screen->slot_names[0], "grunt_call") != 0) return step("the call in the first slot");
        if (!driver.click("menu", "eq_items", meq_back_view)) return step("the back button");
        if (!driver.run_until([] { return hunt_driver_t::window_shown("menu", "user_missions"); }, 60)) return step("back on the missions screen");
        driver.run(5);
        if (!driver.click("menu", "user_missions", missions_start_view)) return step("the start button");
        if (!driver.run_until([this] { return driver.bridge() && driver.bridge()->scene_ready && driver.hunter(); }, 300))
            return step("the hunt's start");
        return true;
    }

    bool step(const char* what)
    {
        failure = std::string(what) + (driver.failure.empty() ? "" : " (" + driver.failure + ")") + "; shown: " +
                  hunt_driver_t::shown_windows();
        return false;
    }

    // Presses key 1 and watches the stag for listen_seconds.
    approach_t call_and_watch(const ai_simple_t* stag, const vec3& caller)
    {
        approach_t a;
        a.distance[0] = flat_distance(stag->position, caller);
        a.nearest = a.distance[0];
        driver.tap("1");
        vec3 was = stag->position;
        for (int s = 1; s <= listen_seconds; ++s) {
            driver.run(60);
            const f32 d = flat_distance(stag->position, caller);
            a.distance[s] = d;
            a.nearest = std::min(a.nearest, d);
            a.fastest = std::max(a.fastest, flat_distance(stag->position, was));
            was = stag->position;
            const f32 previous = a.distance[s - 1];
            if (a.closing_from < 0) {
                if (d < previous) a.closing_from = s;
            } else if (previous > called_reach && d > previous + steady_slack) {
                ++a.rises;
            }
        }
        return a;
    }

    std::string home;
    std::string failure;
    hunt_driver_t driver;
    move_driver_t mover{&driver};
};

TEST_F(equip_call_play_t, a_buck_within_the_calls_range_comes_to_the_call)
{
    ASSERT_TRUE(start_with_the_call()) << failure;
    ai_simple_t* stag = driver.animal("stag");
    ASSERT_NE(stag, nullptr);
    driver.run(60);
    // Beyond the arrival radius (1500 units) within which an answering stag stands, and down flat.
    view_place_t start, caller;
    ASSERT_TRUE(mover.viewpos(&start));
    const f32 away = std::atan2(-(start.position.x - stag->position.x), -(start.position.z - stag->position.z)) * 57.29578f;
    ASSERT_TRUE(mover.face(away - walk_turn)) << mover.failure;
    ASSERT_TRUE(mover.hold({"W"}, walk_seconds, nullptr, &caller)) << mover.failure;
    driver.tap("F3");   // lying down, as a hunter calls in the open
    driver.run(60);
    const approach_t a = call_and_watch(stag, caller.position);
    std::string seconds;
    for (f32 d : a.distance) seconds += " " + std::to_string(static_cast<int>(d));
    std::printf("the stag from the caller each second after the key:%s; nearest %.0f, closing from %d s, %d rises, "
                "at most %.0f units a second\n",
                seconds.c_str(), a.nearest, a.closing_from, a.rises, a.fastest);
    EXPECT_GT(a.distance[0], 2000.0f) << "the walk did not take the caller out of the arrival radius";
    EXPECT_LT(a.fastest, gallop_speed) << "the stag galloped: he fled rather than answered";
    EXPECT_GE(a.closing_from, 1) << "the stag never came nearer";
    EXPECT_LE(a.closing_from, turn_seconds) << "the stag did not turn towards the call";
    EXPECT_EQ(a.rises, 0) << "the stag's distance did not fall steadily: he did not head for the call";
    EXPECT_LT(a.nearest, called_reach) << "the stag did not come to the call";
}

}  // namespace
