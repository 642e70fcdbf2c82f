// The HUD on the data the build ships: once play has begun on the demo valley ("map
// demo_hunt"), the frame the UI drew shows the clock of the environment's time of day, the wind
// class and the compass of the hunter's heading, with no error on the way; Escape on the
// keyboard opens and closes the in-game menu.
#include <algorithm>
#include <cstdio>
#include <string>

#include "environment/environment.h"
#include "platform/host/input.h"
#include "module/base/object_e.h"
#include "module/module.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/entity_item.h"
#include "tolv/ui_draw.h"
#include "tolv/ui_frame.h"
#include "ui/ingame/ingame.h"

namespace {

class ghud_shipped_data_t : public game_client_test_t {
protected:
    // The glyphs the last UI frame drew for a view, lines apart by '\n'.
    static std::string drawn(u32 view_id)
    {
        char text[256] = {};
        const ui_draw_list_t* list = ui_frame_list();
        if (list) (void)list->text_of(view_id, text, sizeof text);
        return text;
    }
    // The demo valley entered on the data the build ships and two frames of play: its HUD, or
    // null; the world goes to world.
    ghudhdl_t* enter_demo_hud(game_world_proc** world)
    {
        *world = enter_shipped_demo();
        if (!*world) return nullptr;
        run_frames(2);
        return ghudhdl_of((*world)->bridge);
    }
    // The text without its line breaks and blanks (the view may wrap a long class name).
    static std::string words(const std::string& text)
    {
        std::string out;
        for (char c : text)
            if (c != '\n' && c != ' ') out += c;
        return out;
    }
};

TEST_F(ghud_shipped_data_t, once_play_begins_the_frame_shows_the_clock_the_wind_and_the_compass)
{
    game_world_proc* w = nullptr;
    ghudhdl_t* hud = enter_demo_hud(&w);
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(hud->window, nullptr);
    EXPECT_TRUE(hud->window->visible);
    auto* env = dynamic_cast<env_processor_t*>(entity_of(w->bridge->get(slot_environment)));
    ASSERT_NE(env, nullptr);
    auto* avatar = dynamic_cast<object_e*>(entity_of(w->bridge->get(slot_avatar)));
    ASSERT_NE(avatar, nullptr);

    // What the HUD wrote in its last frame: the environment's clock may have gone on since.
    char clock_now[64], clock_before[64];
    ghud_clock_text(env->time_of_day, clock_now, sizeof clock_now);
    ghud_clock_text(env->time_of_day - 1.0f, clock_before, sizeof clock_before);
    char clock[64] = {};
    ui_view_t* clock_view = hud->window->find_view(ghud_clock_view);
    ASSERT_NE(clock_view, nullptr);
    (void)clock_view->get_value("value", clock, sizeof clock);
    EXPECT_TRUE(std::string(clock) == clock_now || std::string(clock) == clock_before) << clock;

    // The frame drew the translated clock: the 12-hour hour, the minutes, the half of the day.
    const i32 hours = static_cast<i32>(env->time_of_day / 3600.0f);
    const i32 minutes = static_cast<i32>(env->time_of_day / 60.0f) % 60;
    char hour_text[8];
    std::snprintf(hour_text, sizeof hour_text, "%d:", hours % 12 == 0 ? 12 : hours % 12);
    const std::string clock_drawn = drawn(ghud_clock_view);
    EXPECT_EQ(clock_drawn.find(hour_text), 0u) << clock_drawn;
    EXPECT_NE(clock_drawn.find(hours < 12 ? "am" : "pm"), std::string::npos) << clock_drawn;
    char minute_text[8];
    std::snprintf(minute_text, sizeof minute_text, ":%02d", minutes);
    char minute_before[8];
    std::snprintf(minute_before, sizeof minute_before, ":%02d", (minutes + 59) % 60);
    EXPECT_TRUE(clock_drawn.find(minute_text) != std::string::npos ||
                clock_drawn.find(minute_before) != std::string::npos)
        << clock_drawn;

    // The wind class as its key in the view and as its text in the frame.
    const char* const wind_texts[] = {"Calm", "Light breeze", "Moderate wind", "Strong wind", "Gale"};
    ASSERT_LT(env->wind_class, 5u);
    char wind[64] = {};
    (void)hud->window->find_view(ghud_wind_text_view)->get_value("value", wind, sizeof wind);
    EXPECT_EQ(std::string(wind), "@@g_hd_wind" + std::to_string(env->wind_class) + "@@");
    EXPECT_EQ(words(drawn(ghud_wind_text_view)), words(wind_texts[env->wind_class]));

    // The compass and the wind arrow point as the hunter's heading and the wind give them.
    auto* compass = dynamic_cast<ui_arrow_t*>(hud->window->find_view(ghud_compass_view));
    ASSERT_NE(compass, nullptr);
    EXPECT_EQ(compass->value, static_cast<f32>(ghud_heading(avatar->angles.y)));
    auto* wind_arrow = dynamic_cast<ui_arrow_t*>(hud->window->find_view(ghud_wind_arrow_view));
    ASSERT_NE(wind_arrow, nullptr);
    EXPECT_NEAR(wind_arrow->value, static_cast<f32>(ghud_wind_angle(avatar->angles.y, env->wind_dir)), 3.0f);

    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

// Escape pressed on the keyboard reaches the HUD: the menu opens over the frozen world with its
// translated buttons, and the second Escape closes it and lets the world run again.
TEST_F(ghud_shipped_data_t, escape_on_the_keyboard_opens_and_closes_the_menu)
{
    constexpr i32 escape = 1;   // the host's trigger code of Escape
    game_world_proc* w = enter_shipped_demo();
    ASSERT_NE(w, nullptr);
    ghudhdl_t* hud = ghudhdl_of(w->bridge);
    ASSERT_NE(hud, nullptr);
    run_frames(30);   // the level's fade from black is over
    const i32 frozen = w->freeze_count;
    for (bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "close");
        ASSERT_TRUE(host_input_press(escape, 1.0f));
        run_frames(1);
        ASSERT_TRUE(host_input_press(escape, 0.0f));
        run_frames(1);
        EXPECT_EQ(hud->menu_open, open);
        EXPECT_EQ(w->freeze_count, frozen + (open ? 1 : 0));
        EXPECT_EQ(hud->window->find_view(ghud_menu_view)->shown, open);
        if (open) { EXPECT_EQ(words(drawn(ghud_resume_button)), words("Resume")); }
    }
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

// A message of 5.2 s as the frames draw it: plain for 0.2 s, then fading over 5 s. Its line's
// dark box fades with the words, never darker than the words are bright (0xc0 behind opaque
// ones), and the frame in which the words are gone draws no box where they stood.
// Each dark box of the HUD's lines (the message line and the two tips) fades with its words and
// goes with them: no frame draws a box darker than the words it holds, nor a box with no words.
TEST_F(ghud_shipped_data_t, each_lines_box_fades_with_its_words_and_goes_with_them)
{
    struct line_case {
        const char* name;
        u32 view;
        void (*start)(ghudhdl_t*);
        int frames;            // run for
        int frames_with_words; // at least
    };
    const line_case cases[] = {
        {"message", ghud_message_view, [](ghudhdl_t* h) { h->message("Doe", 5.2f); }, 340, 300},
        {"weapon tip", ghud_tip_view, [](ghudhdl_t* h) { h->show_tip(0); }, 540, 450},
        {"interaction tip", ghud_tip_view + 1, [](ghudhdl_t* h) { h->show_tip(1); }, 540, 450},
    };
    game_world_proc* w = nullptr;
    ghudhdl_t* hud = enter_demo_hud(&w);
    ASSERT_NE(hud, nullptr);
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.name);
        const ui_view_t* line = hud->window->find_view(c.view);
        ASSERT_NE(line, nullptr);
        const ui_rect_t r = line->rect;
        c.start(hud);
        int frames_with_words = 0, frames_after = 0;
        u32 first_box = 0;
        for (int frame = 0; frame < c.frames; ++frame) {
            run_frames(1);
            // The alphas of the words and of the box drawn inside the line's rectangle.
            u32 words_alpha = 0, box_alpha = 0;
            const ui_draw_list_t* list = ui_frame_list();
            for (u32 i = 0; list && i < list->count; ++i) {
                const ui_draw_item_t& item = list->items[i];
                const f32 x = (item.quad.box.left + item.quad.box.right) / 2, y = (item.quad.box.top + item.quad.box.bottom) / 2;
                if (item.window_layer != hud->window->layer || item.quad.hidden || x < r.left || x > r.right ||
                    y < std::min(r.top, r.bottom) || y > std::max(r.top, r.bottom))
                    continue;
                const u32 alpha = item.quad.color >> 24;
                if (item.quad.glyph > ' ') words_alpha = std::max(words_alpha, alpha);
                else if (item.quad.glyph < 0) box_alpha = std::max(box_alpha, alpha);
            }
            if (frame == 0) first_box = box_alpha;
            if (words_alpha > 0) ++frames_with_words;
            else if (frames_with_words > 0) ++frames_after;
            EXPECT_LE(box_alpha, words_alpha * 0xc0 / 255 + 1) << "frame " << frame << ": a box of alpha " << box_alpha
                                                                 << " behind words of alpha " << words_alpha;
        }
        EXPECT_EQ(first_box, 0xc0u) << "the box behind the opaque words";
        EXPECT_GE(frames_with_words, c.frames_with_words) << "the line shows for its time";
        EXPECT_GT(frames_after, 0) << "the line ended";
    }
}

}  // namespace
