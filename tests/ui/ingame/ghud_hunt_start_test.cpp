// The first 20 s of a hunt as a player starts it on the data the build ships, through the host's
// input: from the click that starts it, through the loading screen, the level's fade in and the
// free hunt's glimpse of an animal, no view of any window, shown or not, holds a template's
// placeholder ("%0") in any frame; and the weapon's tip, as the HUD first draws it, names the key
// that takes the weapon up before the one that fires it.
#include <set>
#include <string>
#include <vector>

#include "testkit/screen_kit.h"
#include "testkit/view_placeholders.h"
#include "tests/ui/menus/modes/mode_player.h"
#include "tolv/ui_frame.h"
#include "ui/ingame/ingame.h"
#include "ui/menus/menus.h"

namespace {

constexpr int hunt_start_frames = 20 * 60;   // 20 s at the host's 60 frames a second

class ghud_hunt_start_t : public mode_player_t {
protected:
    std::set<std::string> faults;   // each placeholder once, with the first frame it was seen
    std::set<std::string> seen;     // the views already reported
    std::string tip;                // the weapon's tip as first drawn

    // Runs the hunt's first 20 s, a frame at a time, looking at every view after each frame.
    void run_start(const char* hunt)
    {
        for (int frame = 0; frame < hunt_start_frames; ++frame) {
            run_frames(1);
            for (const std::string& f : placeholder_views(std::string(hunt) + " frame " + std::to_string(frame))) {
                const std::string view = f.substr(f.find(": ") + 2);
                if (seen.insert(view).second) faults.insert(f);
            }
            const ui_window_t* hud = shown("game", "hud");
            const ui_view_t* view = hud ? hud->find_view(ghud_tip_view) : nullptr;
            if (tip.empty() && view && view->is_visible()) {
                char drawn[512] = {};
                if (const ui_draw_list_t* list = ui_frame_list()) (void)list->text_of(ghud_tip_view, drawn, sizeof drawn);
                tip = drawn;
            }
        }
    }
    std::string listed() const
    {
        std::string out;
        for (const std::string& f : faults) out += "\n  " + f;
        return out;
    }
};

// A free hunt started from its screen: no placeholder in its first 20 s, the glimpse of an animal
// and the weapon's tip among them, which names the key that raises the weapon.
TEST_F(ghud_hunt_start_t, a_free_hunts_first_seconds_hold_no_placeholder_and_the_tip_says_how_to_raise_the_weapon)
{
    ASSERT_TRUE(boot_to_main_menu());
    ASSERT_TRUE(click("menu", "main", mmain_free_hunt_button));
    ASSERT_TRUE(wait_window("menu", "free_hunt", 60));
    ASSERT_TRUE(click("menu", "free_hunt", freehunt_start_view));
    run_start("free hunt");
    EXPECT_TRUE(faults.empty()) << faults.size() << " views:" << listed();
    ASSERT_TRUE(bridge() && bridge()->scene_ready) << "the hunt has begun";
    const std::string raise = screen_bound_keys("weap_use"), fire = screen_bound_keys("weap_fire");
    ASSERT_NE(raise, "");
    EXPECT_NE(tip.find(raise), std::string::npos) << "\"" << tip << "\" lacks " << raise;
    EXPECT_LT(tip.find(raise), tip.find(fire)) << tip;
}

// The demo mission, started from the main menu by its console command: no placeholder in its
// first 20 s.
TEST_F(ghud_hunt_start_t, a_missions_first_seconds_hold_no_placeholder)
{
    ASSERT_TRUE(boot_to_main_menu());
    exec("start /missions/demo_stag.def");
    run_start("mission");
    EXPECT_TRUE(faults.empty()) << faults.size() << " views:" << listed();
    EXPECT_TRUE(bridge() && bridge()->scene_ready) << "the hunt has begun";
}

}  // namespace
