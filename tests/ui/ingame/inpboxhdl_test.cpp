// The input box through the host's input: opened by game_inputbox in a booted client, typed into
// with the host's keys, answered with the host's mouse, and polled as its callers poll it.
#include "ui/ingame/inpboxhdl.h"

#include <fstream>
#include <sstream>
#include <string>

#include "platform/host/input.h"
#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/ui_frame.h"
#include "tolv/ui_window.h"

namespace {

// Trigger codes of the host.
constexpr i32 mouse_left = 262;
constexpr i32 key_1 = 2;   // '1' .. '9' are 2 .. 10, '0' is 11

// The shipped layout's buttons (reference screen, y upward): OK over 452..602 x 294..324,
// Cancel over 612..742.
constexpr f32 ok_x = 527, cancel_x = 677, buttons_y = 309;

// The pointer as the shipped data writes it, so that the box can show pointer 0.
const char* const pointer_layout =
    "entity \"ui.window\" { name \"pointer_main\"\n"
    "  entity \"ui.comp.text\" { evalues { \"id\" : \"300\" \"area\" : \"0 10 10 0\" \"text\" : \"c\" } } }\n";

std::string shipped_layout()
{
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data/ui/inpbox.esc");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

i32 code_of(char c)
{
    static const i32 letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    if (c >= '1' && c <= '9') return key_1 + (c - '1');
    if (c == '0') return key_1 + 9;
    if (c == ' ') return 57;
    return letters[c - 'a'];
}

class inpboxhdl_t_host : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        layout = shipped_layout();
        ASSERT_NE(layout.find("ui.handler.generic.inputbox"), std::string::npos);
        write_file("/ui/pointers/main.esc", pointer_layout);
    }

    // Boots the client with the box's layout and opens the box.
    ui_window_t* open(const char* caption, const char* text, u8 freeze = 0, u32 filter = 1)
    {
        write_file("/ui/inpbox.esc", layout);
        boot();
        run_frames(2);
        pointer_before = ui_pindex();
        game_inputbox(caption, text, 1, freeze, filter);
        run_frames(1);
        return ui_window_of(ui_wget("modal", "inputbox"));
    }
    static ui_inputline_t* line(ui_window_t* box)
    {
        return dynamic_cast<ui_inputline_t*>(box->root->find_component(inpbox_line_view, false));
    }
    void tap(i32 code)
    {
        ASSERT_TRUE(host_input_press(code, 1.0f));
        ASSERT_TRUE(host_input_press(code, 0.0f));
        run_frames(1);
    }
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c) tap(code_of(*c));
    }
    void click_at(f32 x, f32 y)
    {
        ASSERT_TRUE(host_input_move_pointer(x, y));
        run_frames(1);
        ASSERT_TRUE(host_input_press(mouse_left, 1.0f));
        run_frames(1);
        ASSERT_TRUE(host_input_press(mouse_left, 0.0f));
        run_frames(1);
    }

    std::string layout;       // "/ui/inpbox.esc" as the box is opened from
    i32 pointer_before = -1;  // the pointer shown before the box opened
};

TEST_F(inpboxhdl_t_host, shows_caption_and_initial_text_with_the_keys_on_its_line)
{
    ui_window_t* box = open("Mission password", "elk");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->visible);
    EXPECT_EQ(screen_value(box, inpbox_caption_view), "Mission password");
    EXPECT_STREQ(line(box)->get_text(), "elk");
    EXPECT_EQ(line(box)->cursor_pos, 0u);
    EXPECT_EQ(ui_focus_window(), box);
    EXPECT_EQ(box->focus_view, line(box));
    EXPECT_EQ(ui_pindex(), 0);
    EXPECT_EQ(game_inputbox_result(), box_open);
    EXPECT_EQ(game_inputbox_result(), box_open);
}

TEST_F(inpboxhdl_t_host, ok_on_an_empty_line_answers_2_and_an_empty_text)
{
    ASSERT_NE(open("Bonus", nullptr), nullptr);
    click_at(ok_x, buttons_y);
    EXPECT_EQ(game_inputbox_result(), box_first);
    EXPECT_STREQ(game_inputbox_text(), "");
    EXPECT_EQ(game_inputbox_result(), 0u);
    EXPECT_EQ(ui_wget("modal", "inputbox"), nullptr);   // collected: the window is gone
    EXPECT_EQ(ui_pindex(), pointer_before);
}

// Typing starts at the cursor, which the box put at the start of the initial text; Cancel keeps
// what the line held, for as long as no other box is shown.
TEST_F(inpboxhdl_t_host, cancel_answers_4_and_keeps_the_text_of_the_line)
{
    ASSERT_NE(open("Distance", "yds"), nullptr);
    type("ten");
    click_at(cancel_x, buttons_y);
    EXPECT_EQ(game_inputbox_result(), box_second);
    EXPECT_STREQ(game_inputbox_text(), "tenyds");
    EXPECT_EQ(game_inputbox_result(), 0u);
    EXPECT_STREQ(game_inputbox_text(), "tenyds");
    game_inputbox("Again", "x", 1, 0, 1);
    run_frames(1);
    EXPECT_STREQ(game_inputbox_text(), "");
}

// Hidden by other means than its buttons, the box answers Cancel.
TEST_F(inpboxhdl_t_host, hidden_without_a_button_answers_4)
{
    ui_window_t* box = open("Time bonus", "30");
    ASSERT_NE(box, nullptr);
    (void)ui_whide(box->item);
    EXPECT_EQ(game_inputbox_result(), box_second);
    EXPECT_STREQ(game_inputbox_text(), "30");
}

// What the input line may hold in each filter mode.
struct filter_case_t {
    const char* name;
    u32 filter;
    const char* proposed;
    bool accepted;
};
const filter_case_t filter_cases[] = {
    {"name_letters_digits_underscore", inpbox_filter_name, "Elk_2", true},
    {"name_refuses_a_blank", inpbox_filter_name, "elk 2", false},
    {"name_refuses_a_hyphen", inpbox_filter_name, "elk-2", false},
    {"digits_only_digits", inpbox_filter_digits, "0123456789", true},
    {"digits_refuse_a_letter", inpbox_filter_digits, "12a", false},
    {"digits_refuse_a_sign", inpbox_filter_digits, "-12", false},
    {"any_text_otherwise", 1, "elk 2-_!", true},
    {"an_empty_line_always", inpbox_filter_digits, "", true},
};
class inpboxhdl_t_filter : public inpboxhdl_t_host, public testing::WithParamInterface<filter_case_t> {};

TEST_P(inpboxhdl_t_filter, lets_only_its_characters_stand)
{
    const filter_case_t& c = GetParam();
    ui_window_t* box = open("Name", nullptr, 0, c.filter);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(screen_propose_text(box, inpbox_line_view, c.proposed), c.accepted);
}
INSTANTIATE_TEST_SUITE_P(cases, inpboxhdl_t_filter, testing::ValuesIn(filter_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A refused key never enters the line: typed letters in the digits mode leave it as it was.
TEST_F(inpboxhdl_t_host, a_letter_typed_in_the_digits_mode_never_enters_the_line)
{
    ui_window_t* box = open("Warning distance", nullptr, 0, inpbox_filter_digits);
    ASSERT_NE(box, nullptr);
    type("1a2");
    EXPECT_STREQ(line(box)->get_text(), "12");
}

// The box keeps at most 511 characters of its line. The shipped line holds no more than that,
// and a drawn line no more than fits its width, so the test takes a line without a length
// limit and answers before the first frame draws it.
TEST_F(inpboxhdl_t_host, six_hundred_characters_come_back_as_511)
{
    const size_t limit = layout.find("\"limit\" : \"511\"");
    ASSERT_NE(limit, std::string::npos);
    layout.replace(limit, 15, "\"limit\" : \"0\"");
    write_file("/ui/inpbox.esc", layout);
    boot();
    run_frames(2);
    const std::string text = std::string(300, 'a') + std::string(300, 'b');
    game_inputbox("Briefing", text.c_str(), 1, 0, 1);
    ui_window_t* box = ui_window_of(ui_wget("modal", "inputbox"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(std::string(line(box)->get_text()), text);
    EXPECT_TRUE(screen_answer_box("inputbox", inpbox_ok_view));
    EXPECT_EQ(game_inputbox_result(), box_first);
    EXPECT_EQ(std::string(game_inputbox_text()), text.substr(0, 511));
}

// With its freeze flag the box holds the world asleep from its showing to its hiding.
TEST_F(inpboxhdl_t_host, with_freeze_the_world_sleeps_from_show_to_hide)
{
    write_file("/ui/inpbox.esc", layout);
    boot();
    run_frames(2);
    ASSERT_NE(game_get_bridge(), nullptr);
    EXPECT_EQ(screen_recorder_t::freeze_count(), 0);
    EXPECT_FALSE(game_world_frozen());
    game_inputbox("Password", "", 1, 1, 1);
    EXPECT_EQ(screen_recorder_t::freeze_count(), 1);
    run_frames(3);
    EXPECT_TRUE(game_world_frozen());
    click_at(ok_x, buttons_y);
    EXPECT_EQ(screen_recorder_t::freeze_count(), 0);
    EXPECT_FALSE(game_world_frozen());
    EXPECT_EQ(game_inputbox_result(), box_first);
}

// A second box while one is shown is refused; the first stays open and keeps its answer.
TEST_F(inpboxhdl_t_host, a_second_box_while_one_is_shown_is_refused)
{
    ui_window_t* box = open("First", "one");
    ASSERT_NE(box, nullptr);
    game_inputbox("Second", "two", 1, 0, 1);
    run_frames(1);
    EXPECT_EQ(log_count(msg_error, "inputbox already active"), 1);
    EXPECT_EQ(ui_window_of(ui_wget("modal", "inputbox")), box);
    EXPECT_EQ(screen_value(box, inpbox_caption_view), "First");
    EXPECT_TRUE(screen_answer_box("inputbox", inpbox_ok_view));
    EXPECT_EQ(game_inputbox_result(), box_first);
    EXPECT_STREQ(game_inputbox_text(), "one");
}

}  // namespace
