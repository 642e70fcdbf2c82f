// The teaser: a press is remembered and quits once five seconds have passed, and "quit" is
// queued once.
#include "ui/menus/mteaserhdl.h"

#include <memory>
#include <string>
#include <vector>

#include "testkit/screen_kit.h"
#include "testkit/ui_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/entity_reg.h"

namespace {

float teaser_lastdelta()
{
    return 0.1f;   // s a frame: 50 frames are the page's five seconds
}

const entity_reg_t teaser_regs[] = {tk_entity_reg<mteaserhdl_t>("ui.handler.menu.teaser")};

class mteaserhdl_screen_t : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        module_bind_host_table(&table).sys_get_lastdelta = &teaser_lastdelta;
        for (const entity_reg_t& r : teaser_regs) ASSERT_TRUE(entity_register(&r));
        recorder = std::make_unique<screen_recorder_t>(&table);
    }
    void TearDown() override
    {
        recorder.reset();
        ui_wremove_all();
        for (const entity_reg_t& r : teaser_regs) entity_unregister(&r);
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }
    // A new teaser page, the one before removed.
    void open()
    {
        ui_wremove_all();
        window = open_window("entity \"ui.handler.menu.teaser\" { }\n", "menu", "teaser");
        ASSERT_NE(window, nullptr);
        teaser = window->get_handler();
    }
    void press(i32 code)
    {
        ui_act_param_t param{};
        (void)teaser->handle(window->root, code, &param);
    }

    host_api_t table;
    std::unique_ptr<screen_recorder_t> recorder;
    ui_window_t* window = nullptr;
    ui_handler_t* teaser = nullptr;
};

// Frames of 0.1 s: the time left falls below zero in the 51st frame. Rows: when the press comes
// (frames run before it), how many frames run after it, and whether "quit" is queued.
TEST_F(mteaserhdl_screen_t, a_press_quits_once_five_seconds_have_passed)
{
    struct press_case_t { const char* name; int before; i32 code; int after; bool quits; };
    const press_case_t cases[] = {
        {"key_at_two_seconds_waits", 20, ui_act_key_down, 30, false},
        {"key_at_two_seconds_quits_at_five", 20, ui_act_key_down, 31, true},
        {"mouse_at_two_seconds_quits_at_five", 20, ui_act_mouse_down, 31, true},
        {"key_after_six_seconds_quits_at_once", 60, ui_act_key_down, 1, true},
        {"a_release_is_no_press", 20, ui_act_key_up, 40, false},
        {"no_press_no_quit", 70, ui_act_enter, 0, false},
    };
    for (const press_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        recorder->commands.clear();
        frames(c.before);
        press(c.code);
        frames(c.after);
        EXPECT_EQ(recorder->commands, c.quits ? std::vector<std::string>{"quit"} : std::vector<std::string>{});
        if (!c.quits) continue;
        frames(5);
        EXPECT_EQ(recorder->commands.size(), 1u) << "queued once";
    }
}

}  // namespace
