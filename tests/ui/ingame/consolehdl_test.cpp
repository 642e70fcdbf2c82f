// The console's Page keys over its shipped layout (the step each modifier gives, the held key's
// repeat, and that only the console's own window scrolls it), and the shortcut manager's buffer
// of typed characters.
#include "tests/support/gcc_bounds_warnings.h"
#include "ui/ingame/consolehdl.h"

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "testkit/ui_fixture.h"
#include "tests/support/module_host.h"
#include "ui/ingame/shortcut_managerhdl.h"
#include "ui/toolkit/ui_historyline.h"
#include "ui/toolkit/ui_logview.h"
#include "ui/toolkit/ui_text.h"
#include "ui/toolkit/ui_common_frame.h"

namespace {

constexpr i32 console_test_history = 40;   // lines in the host's message history
f32 console_test_delta = 0.0f;

i32 console_test_history_count()
{
    return console_test_history;
}
f32 console_test_lastdelta()
{
    return console_test_delta;
}

const entity_reg_t console_test_regs[] = {
    tk_entity_reg<consolehdl_t>("ui.handler.system.console"),
    tk_entity_reg<shortcut_managerhdl_t>("ui.handler.system.shortcut_manager"),
    tk_entity_reg<ui_logview_t>("ui.comp.logview"),
    tk_entity_reg<ui_historyline_t>("ui.comp.historyline"),
    tk_entity_reg<ui_text_t>("ui.comp.text"),
    tk_entity_reg<ui_common_frame_t>("ui.comp.common.frame"),
    tk_entity_reg<ui_handler_t>("ui.test.console_other"),
};

// Another window with a view of its own, such as the HUD.
const char* const console_test_other = "entity \"ui.test.console_other\" { }\n"
                                       "entity \"ui.comp.text\" { evalues { \"id\" : \"5\" } }\n";

std::string console_test_shipped(const char* name)
{
    TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data/ui/system/" + name);
    TW_GCC_BOUNDS_WARNINGS_ON
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class consolehdl_t_keys : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        host_api_t& t = module_bind_host_table(&table);
        t.message_history_count = &console_test_history_count;
        t.sys_get_lastdelta = &console_test_lastdelta;
        console_test_delta = 0.0f;
        for (const entity_reg_t& r : console_test_regs) ASSERT_TRUE(entity_register(&r));
        write_file("/ui/system/console.esc", console_test_shipped("console.esc"));
        write_file("/ui/system/minicon.esc", console_test_shipped("minicon.esc"));
        console = ui_window_of(ui_winsert("system_02", "console", 9, "/ui/system/console.esc", true));
        ASSERT_NE(console, nullptr);
        handler = dynamic_cast<consolehdl_t*>(console->get_handler());
        ASSERT_NE(handler, nullptr);
        log = dynamic_cast<ui_logview_t*>(console->find_view(console_log_view));
        ASSERT_NE(log, nullptr);
    }
    void TearDown() override
    {
        ui_wremove_all();
        for (const entity_reg_t& r : console_test_regs) entity_unregister(&r);
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }

    // A Page key's edge on a view, handed to the console's handler as the window system would.
    bool page(ui_view_t* view, i32 code, u16 key, u8 modifiers)
    {
        ui_act_param_t param{};
        param.key = {key, modifiers, 0};
        return handler->handle(view, code, &param);
    }

    host_api_t table;
    ui_window_t* console = nullptr;
    consolehdl_t* handler = nullptr;
    ui_logview_t* log = nullptr;
};

// The first step comes at once; bits 4 and 5 move by the whole history, bits 0 and 1 by five.
// The log holds its offset inside the history's 40 lines.
TEST_F(consolehdl_t_keys, a_page_key_scrolls_by_the_step_its_modifiers_choose)
{
    struct case_t { const char* name; u16 key; u8 modifiers; i32 offset; };
    const case_t cases[] = {
        {"up_plain", ui_key_page_up, 0x00, 22},
        {"up_bit_0", ui_key_page_up, 0x01, 25},
        {"up_bit_1", ui_key_page_up, 0x02, 25},
        {"up_bit_4", ui_key_page_up, 0x10, 39},
        {"up_bit_5", ui_key_page_up, 0x20, 39},
        {"up_bits_0_and_4", ui_key_page_up, 0x11, 39},
        {"down_bit_4", ui_key_page_down, 0x10, 0},
        {"down_bit_1", ui_key_page_down, 0x02, 15},
        {"down_plain", ui_key_page_down, 0x00, 18},
    };
    console_test_delta = 1.0f;   // every frame a step, and the log takes its offset at once
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        log->offset = 20;
        EXPECT_TRUE(page(console->root, ui_act_key_down, c.key, c.modifiers));
        frames(1);
        EXPECT_EQ(log->offset, c.offset);
        EXPECT_TRUE(page(console->root, ui_act_key_up, c.key, c.modifiers));
        frames(1);
        EXPECT_EQ(log->offset, c.offset);
    }
}

TEST_F(consolehdl_t_keys, a_held_key_repeats_every_twentieth_of_a_second_until_released)
{
    log->offset = 0;
    ASSERT_TRUE(page(console->root, ui_act_key_down, ui_key_page_up, 0x01));
    console_test_delta = 0.02f;
    frames(1);   // at once
    frames(2);   // 0.04 s: not yet
    EXPECT_EQ(log->offset, 5);
    frames(1);   // 0.06 s
    EXPECT_EQ(log->offset, 10);
    ASSERT_TRUE(page(console->root, ui_act_key_up, ui_key_page_up, 0x01));
    frames(5);
    EXPECT_EQ(log->offset, 10);
}

// Page keys of another window (a menu list, the HUD) are that window's: the console's log
// stays where it is and the key is not taken.
TEST_F(consolehdl_t_keys, page_keys_of_another_window_move_nothing)
{
    ui_window_t* other = open_window(console_test_other, "game", "hud");
    ASSERT_NE(other, nullptr);
    ui_view_t* foreign = other->find_view(5);
    ASSERT_NE(foreign, nullptr);
    log->offset = 7;
    EXPECT_FALSE(page(foreign, ui_act_key_down, ui_key_page_up, 0x10));
    frames(3);
    EXPECT_EQ(log->offset, 7);
    EXPECT_EQ(handler->scrolling, 0);
    EXPECT_FALSE(page(other->root, ui_act_key_down, ui_key_page_down, 0));
    frames(1);
    EXPECT_EQ(log->offset, 7);
}

TEST_F(consolehdl_t_keys, showing_the_console_shows_the_newest_lines)
{
    log->offset = 12;
    ASSERT_TRUE(ui_whide(console->item));
    ASSERT_TRUE(ui_wshow(console->item, 0));
    EXPECT_EQ(log->offset, 0);
}

// ---- Shortcut manager -------------------------------------------------------------------------

class shortcut_managerhdl_t_buffer : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        module_bind_host_table(&table);
        for (const entity_reg_t& r : console_test_regs) ASSERT_TRUE(entity_register(&r));
        window = open_window("entity \"ui.handler.system.shortcut_manager\" { }\n"
                             "entity \"ui.comp.text\" { evalues { \"id\" : \"1\" } }\n",
                             "system", "shortcuts");
        ASSERT_NE(window, nullptr);
        manager = dynamic_cast<shortcut_managerhdl_t*>(window->get_handler());
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override
    {
        ui_wremove_all();
        for (const entity_reg_t& r : console_test_regs) entity_unregister(&r);
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }
    bool key_up(ui_view_t* view, u16 code)
    {
        ui_act_param_t param{};
        param.key.key = code;
        return manager->handle(view, ui_act_key_up, &param);
    }

    host_api_t table;
    ui_window_t* window = nullptr;
    shortcut_managerhdl_t* manager = nullptr;
};

TEST_F(shortcut_managerhdl_t_buffer, typing_abc_leaves_twelve_blanks_and_abc)
{
    EXPECT_STREQ(manager->typed, "               ");
    for (u16 code : {30, 48, 46}) tap(code);   // a, b, c through the window system
    EXPECT_STREQ(manager->typed, "            abc");
}

// Only a key up of the manager's own window that types a character counts; the key is never
// taken from the others.
TEST_F(shortcut_managerhdl_t_buffer, only_typing_keys_of_its_own_window_count)
{
    ui_window_t* other = open_window(console_test_other, "game", "hud");
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(key_up(window->root, 30));
    EXPECT_FALSE(key_up(other->find_view(5), 48));                 // another window's
    EXPECT_FALSE(key_up(window->root, 42));                        // shift types nothing
    EXPECT_FALSE(key_up(window->root, 59));                        // F1 types nothing
    EXPECT_FALSE(key_up(window->root, 262));                       // a mouse button
    EXPECT_FALSE(key_up(window->root, 84));                        // no such key
    ui_act_param_t down{};
    down.key.key = 46;
    EXPECT_FALSE(manager->handle(window->root, ui_act_key_down, &down));   // only key ups
    EXPECT_STREQ(manager->typed, "              a");
    for (const char* p = "1234567890qwert"; *p; ++p) {
        const u16 code = *p >= '1' && *p <= '9' ? static_cast<u16>(*p - '1' + 2) : *p == '0' ? 11 : 0;
        const u16 letter = *p == 'q' ? 16 : *p == 'w' ? 17 : *p == 'e' ? 18 : *p == 'r' ? 19 : *p == 't' ? 20 : 0;
        EXPECT_FALSE(key_up(window->root, code ? code : letter));
    }
    EXPECT_STREQ(manager->typed, "1234567890qwert");   // the oldest went
}

}  // namespace
