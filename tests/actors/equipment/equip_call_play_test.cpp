// The grunt call played as a player plays it, through the host's input alone: the demo mission
// "Stag and doe" from the missions screen, the call dragged from its items screen into the first
// item slot, the hunt started, a walk of 12 s away from the stag, and key 1 pressed crouched,
// some 57 m from him. The stag, well within the call's reach (425 m), comes to within 30 m of
// where the call was used (the arrival radius of an answered call).
#include <gtest/gtest.h>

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

constexpr int listen_frames = 1200;   // 20 s after the key
constexpr f32 walk_seconds = 12.0f;   // the walk away from the stag before the call
constexpr f32 called_reach = 1600.0f; // units: an answered call's arrival radius (1500) and a step

f32 flat_distance(const vec3& a, const vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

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

    std::string home;
    std::string failure;
    hunt_driver_t driver;
    move_driver_t mover{&driver};
};

TEST_F(equip_call_play_t, a_buck_within_the_calls_range_comes_towards_the_caller)
{
    ASSERT_TRUE(start_with_the_call()) << failure;
    ai_simple_t* stag = driver.animal("stag");
    ASSERT_NE(stag, nullptr);
    driver.run(60);
    // Away from the stag, out of the half-minute walk (1500 units) a stag comes a call to: he
    // comes within 30 m of it and stands.
    view_place_t start, caller;
    ASSERT_TRUE(mover.viewpos(&start));
    const f32 away = std::atan2(-(start.position.x - stag->position.x), -(start.position.z - stag->position.z)) * 57.29578f;
    ASSERT_TRUE(mover.face(away)) << mover.failure;
    ASSERT_TRUE(mover.hold({"W"}, walk_seconds, nullptr, &caller)) << mover.failure;
    driver.tap("F2");   // crouched, as a hunter calls
    driver.run(60);
    const f32 before = flat_distance(stag->position, caller.position);
    driver.tap("1");
    f32 nearest = before;
    int nearest_frame = 0;
    for (int i = 0; i < listen_frames; ++i) {
        driver.run(1);
        const f32 d = flat_distance(stag->position, caller.position);
        if (d < nearest) {
            nearest = d;
            nearest_frame = i;
        }
    }
    const f32 after = flat_distance(stag->position, caller.position);
    std::printf("the stag %.0f units from the caller, %.0f at the nearest (%.1f s after the key), %.0f after 20 s\n",
                before, nearest, static_cast<f32>(nearest_frame) / 60.0f, after);
    EXPECT_GT(before, 2000.0f) << "the walk away did not take the caller out of the arrival radius";
    EXPECT_LT(nearest, called_reach) << "the stag did not come towards the call";
}

}  // namespace
