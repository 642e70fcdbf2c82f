// The front end's camera starter: the menu's loading over five drawn frames, the player start
// it takes, and the main menu stopping and restarting the scene.
#include <string>
#include <vector>

#include "actors/starters/ui_starter.h"
#include "tests/actors/starters/starter_fixture.h"
#include "tolv/ui_view.h"
#include "tolv/ui_window.h"

namespace {

// Two starts: (10, 20, 30) facing yaw 90, then (-500, 5, 70) pitched down.
const char* const front_script = "entity \"actors.ui_starter\" { }\n"
                                 "entity \"player_start\" { evalues { \"position\" : \"10 20 30\" \"rotation\" : \"0 90 0\" } }\n"
                                 "entity \"player_start\" { evalues { \"position\" : \"-500 5 70\" \"rotation\" : \"-10 0 0\" } }\n";

// The width the splash's text line shows, -1 without one.
int bar_width(c_item_t* splash)
{
    const ui_window_t* window = ui_window_of(splash);
    const ui_view_t* line = window && window->root ? window->root->find_component(100, true) : nullptr;
    char text[400] = {};
    if (!line || line->get_value("value", text, sizeof text) < 0) return -1;
    const std::string s(text);
    const size_t at = s.find("width=");
    return at == std::string::npos ? -1 : std::stoi(s.substr(at + 6));
}

class ui_starter_world_t : public starter_fixture_t {};

// Frames 1 to 5 show 0, 1, 2, 3 and 4 fifths of the 1004-pixel bar; the fifth frame then thaws
// the world, takes the splash away and fades the scene in from opaque black.
TEST_F(ui_starter_world_t, the_menu_bar_reaches_four_fifths_before_the_fade_on_the_fifth_frame)
{
    auto* s = spawn<ui_starter_t>("/scripts/front.esc", front_script);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->loading, 0);
    EXPECT_TRUE(w->bridge->menu_scene);
    EXPECT_EQ(w->bridge->scene_camera, s->item);
    EXPECT_NE(w->bridge->find_window("menu", "main"), nullptr);
    c_item_t* splash = ui_get_splash();
    ASSERT_NE(splash, nullptr);
    host->ci_inc_refs(splash);   // read after the starter takes it away
    w->bridge->flash_colour = 0;
    std::vector<int> widths;
    for (int frame = 1; frame <= 5; ++frame) {
        EXPECT_EQ(w->bridge->flash_colour, 0u) << "no fade before the fifth frame, frame " << frame;
        run_frames(1);
        widths.push_back(bar_width(splash));
        if (frame < 5) {
            EXPECT_TRUE(game_world_frozen()) << frame;
        }
    }
    EXPECT_EQ(widths, (std::vector<int>{0, 200, 401, 602, 803}));
    EXPECT_EQ(s->loading, ui_starter_idle);
    EXPECT_FALSE(game_world_frozen());
    EXPECT_EQ(ui_get_splash(), nullptr);
    EXPECT_EQ(w->bridge->flash_colour, 0xff000000u);
    host->ci_dec_refs(splash);
    for (const log_line_t& line : log_lines()) EXPECT_EQ(line.text.find("ui_starter"), std::string::npos) << line.text;
}

// The draw's random number picks among the bridge's starts in their order; the starter stands
// where the chosen start stands and looks as it looks.
TEST_F(ui_starter_world_t, the_first_loading_frame_takes_the_player_start_the_draw_picks)
{
    struct pick_t {
        f32 random;
        vec3 position, angles;
    };
    const pick_t picks[] = {{0.0f, {10, 20, 30}, {0, 90, 0}},
                            {0.49f, {10, 20, 30}, {0, 90, 0}},
                            {0.5f, {-500, 5, 70}, {-10, 0, 0}},
                            {0.999f, {-500, 5, 70}, {-10, 0, 0}}};
    auto* s = spawn<ui_starter_t>("/scripts/front.esc", front_script);
    ASSERT_NE(s, nullptr);
    for (const pick_t& p : picks) {
        SCOPED_TRACE(p.random);
        starter_input::random_value = p.random;
        s->loading = 0;
        s->draw();
        EXPECT_EQ(s->position, p.position);
        EXPECT_EQ(s->angles, p.angles);
        placement_t seen;
        s->get_camera(&seen);
        EXPECT_EQ(seen.position, p.position);
        for (int i = 0; i < 4; ++i) s->draw();
        EXPECT_EQ(s->loading, ui_starter_idle);
    }
}

// The main menu's stop freezes the world once however often it is asked; the restart thaws it
// and runs the loading again behind the loading splash.
TEST_F(ui_starter_world_t, the_main_menu_stops_the_scene_once_and_restarts_its_loading)
{
    auto* s = spawn<ui_starter_t>("/scripts/front.esc", front_script);
    ASSERT_NE(s, nullptr);
    run_frames(5);
    ASSERT_EQ(s->loading, ui_starter_idle);
    s->set_world_running(false);
    s->set_world_running(false);
    EXPECT_TRUE(game_world_frozen());
    s->set_world_running(true);
    EXPECT_FALSE(game_world_frozen()) << "one stop, one thaw";
    EXPECT_EQ(s->loading, 0);
    EXPECT_NE(ui_get_splash(), nullptr);
    EXPECT_STREQ(game_get_splash_text(), "@@sp_loading7@@");
    run_frames(5);
    EXPECT_EQ(s->loading, ui_starter_idle);
    EXPECT_EQ(ui_get_splash(), nullptr);
}

// A hunt on the front end's map keeps its own camera and start: the starter opens nothing.
TEST_F(ui_starter_world_t, in_a_hunt_the_starter_stands_aside)
{
    w->bridge->mode = bridge_mode_hunt;
    auto* s = spawn<ui_starter_t>("/scripts/front.esc", front_script);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->loading, ui_starter_idle);
    EXPECT_EQ(w->bridge->scene_camera, nullptr);
    EXPECT_EQ(w->bridge->find_window("menu", "main"), nullptr);
}

}  // namespace
