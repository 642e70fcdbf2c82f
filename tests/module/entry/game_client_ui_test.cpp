// The game client's UI driven through the host frame by frame: windows from layout scripts take
// the host's scripted input and draw into the recorded frame, the pointer's hidden components,
// and the message box's caption, text and buttons.
#include "tests/module/entry/client_fixture.h"

#include <string>
#include <vector>

#include "module/module.h"
#include "platform/host/gfx_devices.h"
#include "platform/host/input.h"
#include "testkit/ui_fixture.h"
#include "tolv/entity_reg.h"
#include "tolv/ui_frame.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/toolkit.h"

namespace {

struct act_t {
    u32 view;
    i32 code;
};
std::vector<act_t> acts;   // activations the probe handler got

class probe_hdl_t : public basehdl_t {
public:
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override
    {
        (void)basehdl_t::handle(view, code, param);
        if (view && code == ui_act_activate) acts.push_back({view->id, code});
        return false;
    }
};
constexpr entity_reg_t probe_reg = tk_entity_reg<probe_hdl_t>("test.ui.probe");

constexpr i32 mouse1 = 262;

class game_client_ui_test_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        acts.clear();
        ASSERT_TRUE(entity_register(&probe_reg));
        write_file("/ui/test/panel.esc",
                   "entity \"test.ui.probe\" { }\n"
                   "entity \"ui.comp.common.button\" { evalues { \"id\" : \"7\" \"area\" : \"100 300 200 150\" "
                   "\"value\" : \"Go\" } }\n"
                   "entity \"ui.comp.common.text\" { evalues { \"id\" : \"8\" \"area\" : \"100 500 400 300\" "
                   "\"value\" : \"Hello\" } }\n");
    }
    void TearDown() override
    {
        game_client_test_t::TearDown();
        (void)entity_unregister(&probe_reg);
    }
    static std::string recorded_text(u32 view_id)
    {
        char text[256];
        (void)host_gfx_ui_text(view_id, text, sizeof text);
        return text;
    }
    // A press and release of the first mouse button at (x, y), each in a frame of its own.
    void click_at(f32 x, f32 y)
    {
        ASSERT_TRUE(host_input_move_pointer(x, y));
        ASSERT_TRUE(host_input_press(mouse1, 1.0f));
        run_frames(1);
        ASSERT_TRUE(host_input_press(mouse1, 0.0f));
        run_frames(1);
    }
};

TEST_F(game_client_ui_test_t, a_click_reaches_the_handler_and_the_recorded_frame_holds_the_windows_quads)
{
    boot();
    run_frames(2);
    c_item_t* panel = ui_winsert("test", "panel", 2, "/ui/test/panel.esc", true);
    ASSERT_NE(panel, nullptr);
    host_gfx_clear_calls();
    run_frames(1);
    EXPECT_EQ(recorded_text(7), "Go");
    EXPECT_EQ(recorded_text(8), "Hello");
    // Once warm, a frame that draws the window takes no memory.
    const i64 allocations = host_memory_allocations();
    run_frames(5);
    EXPECT_EQ(host_memory_allocations(), allocations);
    // The UI draws inside the frame, after the world and before its end.
    const i32 draw = host_gfx_find_call("draw_ui(", 0);
    ASSERT_GE(draw, 0);
    EXPECT_GT(draw, host_gfx_find_call("gfx_begin_frame(", 0));
    EXPECT_LT(draw, host_gfx_find_call("gfx_end_frame(", 0));
    // Every glyph of the text lies inside its view.
    for (i32 i = 0; i < host_gfx_ui_count(); ++i) {
        const ui_draw_item_t* item = host_gfx_ui_item(i);
        if (item->view_id != 8 || item->quad.glyph < 0) continue;
        EXPECT_GE(item->quad.box.left, 100.0f);
        EXPECT_LE(item->quad.box.right, 500.0f);
    }

    click_at(600, 600);   // beside the button
    EXPECT_TRUE(acts.empty());
    click_at(150, 175);
    ASSERT_EQ(acts.size(), 1u);
    EXPECT_EQ(acts[0].view, 7u);
    EXPECT_EQ(acts[0].code, ui_act_activate);

    // A hidden window takes no click and draws nothing.
    ASSERT_TRUE(ui_whide(panel));
    click_at(150, 175);
    EXPECT_EQ(acts.size(), 1u);
    EXPECT_EQ(recorded_text(7), "");
    EXPECT_TRUE(ui_wremove(panel));
}

TEST_F(game_client_ui_test_t, the_pointer_shows_without_its_components_100_and_200)
{
    write_file("/ui/pointers/main.esc",
               "entity \"test.ui.probe\" { }\n"
               "entity \"ui.comp.text\" { evalues { \"id\" : \"100\" \"area\" : \"0 10 10 0\" \"text\" : \"a\" } }\n"
               "entity \"ui.comp.text\" { evalues { \"id\" : \"200\" \"area\" : \"0 10 10 0\" \"text\" : \"b\" } }\n"
               "entity \"ui.comp.text\" { evalues { \"id\" : \"300\" \"area\" : \"0 10 10 0\" \"text\" : \"c\" } }\n");
    boot();
    run_frames(1);
    EXPECT_EQ(ui_pindex(), 0);
    const ui_window_t* pointer = ui_window_of(ui_pget(0));
    ASSERT_NE(pointer, nullptr);
    EXPECT_FALSE(pointer->find_view(100)->is_visible());
    EXPECT_FALSE(pointer->find_view(200)->is_visible());
    EXPECT_TRUE(pointer->find_view(300)->is_visible());
    EXPECT_EQ(recorded_text(100), "");
    EXPECT_EQ(recorded_text(300), "c");
}

// A message box whose buttons stand left to right as 1, 2, 3.
const char* const msgbox_layout =
    "entity \"ui.handler.generic.messagebox\" { }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"area\" : \"100 200 200 150\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"2\" \"area\" : \"300 400 200 150\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"3\" \"area\" : \"500 600 200 150\" "
    "\"value\" : \"Fine\" } }\n"
    "entity \"ui.comp.common.text\" { evalues { \"id\" : \"10\" \"area\" : \"100 600 500 450\" } }\n"
    "entity \"ui.comp.common.text\" { evalues { \"id\" : \"11\" \"area\" : \"100 600 400 250\" } }\n";

TEST_F(game_client_ui_test_t, a_question_shows_its_caption_and_text_and_answers_with_the_button_clicked)
{
    write_file("/ui/msgbox.esc", msgbox_layout);
    boot();
    run_frames(2);
    game_messagebox("Caption", "Delete it?", 4, 1, 0);
    c_item_t* box = ui_wget("modal", "messagebox");
    ASSERT_NE(box, nullptr);
    run_frames(1);
    EXPECT_EQ(recorded_text(10), "Caption");
    EXPECT_EQ(recorded_text(11), "Delete it?");
    // Yes and No take the two right-hand slots; the single button is hidden.
    const ui_window_t* w = ui_window_of(box);
    EXPECT_FLOAT_EQ(w->find_view(1)->rect.left, 300.0f);
    EXPECT_FLOAT_EQ(w->find_view(2)->rect.left, 500.0f);
    EXPECT_FALSE(w->find_view(3)->is_visible());
    EXPECT_STREQ(static_cast<const ui_common_button_t*>(w->find_view(1))->value, "@@mm_yes@@");
    EXPECT_STREQ(static_cast<const ui_common_button_t*>(w->find_view(2))->value, "@@mm_no@@");
    EXPECT_EQ(game_messagebox_result(), box_open);

    click_at(350, 175);   // Yes, where button 2 stood
    EXPECT_EQ(game_messagebox_result(), box_first);
    EXPECT_EQ(game_messagebox_result(), 0u);
    EXPECT_EQ(ui_wget("modal", "messagebox"), nullptr);
}

TEST_F(game_client_ui_test_t, a_notice_shows_its_single_button_and_goes_when_it_is_clicked)
{
    write_file("/ui/msgbox.esc", msgbox_layout);
    boot();
    run_frames(2);
    game_messagebox(nullptr, "Saved.", 2, 1, 0);
    c_item_t* box = ui_wget("modal", "messagebox");
    ASSERT_NE(box, nullptr);
    run_frames(1);
    EXPECT_EQ(recorded_text(10), "");
    EXPECT_EQ(recorded_text(11), "Saved.");
    EXPECT_EQ(recorded_text(1), "");
    EXPECT_EQ(recorded_text(2), "");
    EXPECT_EQ(recorded_text(3), "Fine");

    click_at(550, 175);
    EXPECT_EQ(ui_wget("modal", "messagebox"), nullptr);   // gone before the poll
    EXPECT_EQ(game_messagebox_result(), box_single);
    EXPECT_EQ(game_messagebox_result(), 0u);
}

TEST_F(game_client_ui_test_t, the_splash_line_and_the_crosshair_switch_reach_their_views)
{
    write_file("/ui/sload.esc",
               "entity \"test.ui.probe\" { }\n"
               "entity \"ui.comp.common.text\" { evalues { \"id\" : \"100\" \"area\" : \"0 600 100 0\" } }\n");
    write_file("/ui/ghud.esc",
               "entity \"ui.handler.ingame.hud\" { }\n"
               "entity \"ui.comp.common.text\" { evalues { \"id\" : \"610\" \"area\" : \"500 520 390 370\" "
               "\"value\" : \"+\" } }\n");
    boot();
    run_frames(2);
    ASSERT_NE(game_show_splash(true), nullptr);
    game_splash_text("Loading the valley", true);   // draws one frame
    EXPECT_EQ(recorded_text(100), "Loading the valley");
    game_hide_splash();

    game_bridge_t* bridge = game_get_bridge();
    ASSERT_NE(bridge, nullptr);
    c_item_t* hud = bridge->get_hud(true);
    ASSERT_NE(hud, nullptr);
    const ui_view_t* crosshair = ui_window_of(bridge->find_window("game", "hud"))->find_view(610);
    ASSERT_NE(crosshair, nullptr);
    exec("set g_crosshair 1");
    EXPECT_TRUE(crosshair->is_visible());
    exec("set g_crosshair 0");
    EXPECT_FALSE(crosshair->is_visible());
}

// The console: the history line, the log and the version text.
const char* const console_layout =
    "entity \"ui.handler.system.console\" { }\n"
    "entity \"ui.comp.historyline\" { evalues { \"id\" : \"1\" \"area\" : \"0 1024 420 400\" } }\n"
    "entity \"ui.comp.logview\" { evalues { \"id\" : \"2\" \"area\" : \"0 1024 768 420\" } }\n"
    "entity \"ui.comp.text\" { evalues { \"id\" : \"99\" \"area\" : \"800 1024 420 400\" } }\n";

// Key codes of the host's scan-code table.
constexpr i32 key_enter = 28;
constexpr i32 key_lshift = 42;
constexpr i32 key_page_up = 201;

TEST_F(game_client_ui_test_t, the_console_runs_the_typed_line_and_scrolls_its_log_with_page_up)
{
    write_file("/ui/system/console.esc", console_layout);
    write_file("/ui/system/minicon.esc", "entity \"test.ui.probe\" { }\n");
    boot();
    run_frames(2);
    exec("set g_console 1");   // the console comes shown
    c_item_t* console = ui_wget("system_02", "console");
    ASSERT_NE(console, nullptr);
    run_frames(1);
    const ui_window_t* w = ui_window_of(console);
    ASSERT_TRUE(w->visible);
    EXPECT_EQ(w->focus_view, w->find_view(1));
    EXPECT_EQ(recorded_text(99), "ver. 1.0 (5639)");

    // Shift and Page Up scroll five lines back at once; releasing the key stops the scrolling.
    const auto* log = static_cast<const ui_logview_t*>(w->find_view(2));
    ASSERT_TRUE(host_input_press(key_lshift, 1.0f));
    ASSERT_TRUE(host_input_press(key_page_up, 1.0f));
    run_frames(1);
    EXPECT_EQ(log->offset, 5);
    ASSERT_TRUE(host_input_press(key_page_up, 0.0f));
    ASSERT_TRUE(host_input_press(key_lshift, 0.0f));
    run_frames(3);
    EXPECT_EQ(log->offset, 5);

    // Typing "console" and Enter runs the command, which hides the console.
    for (i32 code : {46, 24, 49, 31, 24, 38, 18}) {   // c o n s o l e
        ASSERT_TRUE(host_input_press(code, 1.0f));
        ASSERT_TRUE(host_input_press(code, 0.0f));
    }
    ASSERT_TRUE(host_input_press(key_enter, 1.0f));
    ASSERT_TRUE(host_input_press(key_enter, 0.0f));
    run_frames(2);
    EXPECT_FALSE(w->visible);
    exec("console");
    run_frames(1);
    EXPECT_EQ(log->offset, 0);   // shown again at the newest line
}

}  // namespace
