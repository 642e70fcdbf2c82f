// A death as a player meets it, played through the host's input alone on the data the build
// ships: a mission of the demo valley that starts the hunter 1500 units over its floor, where he
// falls to his death. From the landing on: the screen flashes red, full within a moment and
// fading out over 5 s, then clear; the HUD says "You died." for 15 s; the view leaves his eyes
// for the orbit round his body; nothing is offered to his use. Escape opens the HUD's menu over
// him, its "Leave the hunt" brings the score window, and its "Continue" the main menu.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "actors/actors.h"
#include "module/module.h"
#include "testkit/hunt_driver.h"
#include "testkit/move_driver.h"
#include "tolv/lcl.h"
#include "tolv/ui_view.h"
#include "tolv/ui_window.h"
#include "ui/ingame/ingame.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr int frames_per_second = 60;   // the hunt driver's frames
const vec3 fall_start(2560.0f, 1560.0f, 2560.0f);   // over the valley's middle, its floor near 60

// A view of the HUD as drawn: shown (with every window and view above it) and its text as the
// player reads it, translated; empty when hidden.
std::string hud_text(u32 view_id)
{
    const ui_window_t* hud = ui_window_of(ui_wget("game", "hud"));
    const auto* text = hud ? dynamic_cast<const ui_text_t*>(hud->find_view(view_id)) : nullptr;
    if (!text || !text->shown) return {};
    char out[256];
    (void)lcl_translate(text->text, out, sizeof out);
    return out;
}

bool hud_view_shown(u32 view_id)
{
    const ui_window_t* hud = ui_window_of(ui_wget("game", "hud"));
    const ui_view_t* view = hud ? hud->find_view(view_id) : nullptr;
    return view && view->shown;
}

// The red flash's strength as drawn: the alpha of the colour of the white image the flash
// window's view stretches over the screen, 0 when the window is hidden or shows no red.
u32 flash_alpha()
{
    const ui_window_t* flasher = ui_window_of(ui_wget("bridge", "flasher"));
    if (!flasher || !flasher->visible) return 0;
    const auto* text = dynamic_cast<const ui_text_t*>(flasher->find_view(bridge_flash_view));
    const char* image = text && text->shown ? std::strstr(text->text, "/materials/ui/white.mat") : nullptr;
    const char* at = image ? std::strstr(image, "color=") : nullptr;
    unsigned colour = 0;
    if (!at || std::sscanf(at, "color=%x", &colour) != 1) return 0;
    return (colour & 0x00ffffffu) == 0xff0000u ? colour >> 24 : 0;   // alpha, red, green, blue: red
}

TEST(hunter_death_play_t, a_fall_kills_and_the_hunt_is_left_through_the_menu)
{
    const std::string home = play_home("tarnwold-death");
    {
        hunt_driver_t driver;
        move_driver_t mover(&driver);
        ASSERT_TRUE(mover.start_at("demo_hunt", fall_start, 45.0f)) << mover.failure;
        const auto dead = [] { return hud_text(ghud_message_view).find("You died.") != std::string::npos; };
        ASSERT_TRUE(driver.run_until(dead, 10 * frames_per_second)) << "no death after the fall";
        const long died = driver.frame();
        const auto at = [&](f32 seconds) { driver.run(static_cast<int>(died + seconds * frames_per_second - driver.frame())); };

        at(0.5f);
        const u32 flash_early = flash_alpha();
        EXPECT_GT(flash_early, 0xc0u) << "the red flash at 0.5 s";
        at(3.0f);
        const u32 flash_late = flash_alpha();
        EXPECT_GT(flash_late, 0x10u) << "the red flash at 3 s";
        EXPECT_LT(flash_late, flash_early);
        // The orbit round the body: the camera stands off the hunter's eye and looks down on him.
        view_place_t view;
        ASSERT_TRUE(mover.viewpos(&view));
        const hunter_t* h = driver.hunter();
        ASSERT_NE(h, nullptr);
        EXPECT_GT((view.position - h->position).length(), 100.0f) << "the view after death";
        EXPECT_FALSE(hud_view_shown(ghud_prompt_view)) << "an offer to the dead hunter: " << hud_text(ghud_prompt_view);
        at(6.0f);
        EXPECT_EQ(flash_alpha(), 0u) << "the red flash after 6 s";
        at(14.0f);
        EXPECT_NE(hud_text(ghud_message_view).find("You died."), std::string::npos) << "at 14 s";
        at(16.0f);
        EXPECT_EQ(hud_text(ghud_message_view).find("You died."), std::string::npos) << "at 16 s";
        EXPECT_FALSE(hud_view_shown(ghud_prompt_view));

        // Escape, "Leave the hunt", the score window, "Continue": the main menu.
        driver.tap("ESCAPE");
        ASSERT_TRUE(driver.run_until([] { return hud_view_shown(ghud_menu_view); }, 30)) << hunt_driver_t::shown_windows();
        driver.run(5);
        ASSERT_TRUE(driver.click("game", "hud", ghud_exit_button)) << driver.failure;
        ASSERT_TRUE(driver.run_until([] { return hunt_driver_t::window_shown("game_dlg", "score"); }, 60))
            << hunt_driver_t::shown_windows();
        driver.run(5);
        ASSERT_TRUE(driver.click("game_dlg", "score", gscore_continue_view)) << driver.failure;
        EXPECT_TRUE(driver.run_until([] { return hunt_driver_t::window_shown("menu", "main"); }, 600))
            << hunt_driver_t::shown_windows();
        EXPECT_TRUE(driver.quit());
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

}  // namespace
