// The help screen on its shipped layout with texts the test gives: the first page shown without
// a sound, pages ending at their "^" paragraph or at a missing one, a page cut at the end of its
// buffer, and the way back to the main menu.
#include "tests/support/gcc_bounds_warnings.h"
#include "ui/menus/mhelphdl.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/screen_kit.h"
#include "testkit/ui_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/entity_reg.h"
#include "tolv/lcl.h"
#include "ui/menus/menus.h"

namespace {

std::map<std::string, std::string> help_texts;   // key without at-signs -> text
std::vector<std::string> help_sounds;            // "play <path>", oldest first

const char* help_lookup(const char* key)
{
    const auto it = help_texts.find(key);
    return it == help_texts.end() ? nullptr : it->second.c_str();
}

const char* const help_sound_paths[] = {"", "/sounds/ui/close.ogg", "/sounds/ui/accept.ogg", "/sounds/ui/click.ogg"};
intptr_t help_sound_new(const char* path)
{
    for (intptr_t i = 1; i < 4; ++i)
        if (std::string(path) == help_sound_paths[i]) return i;
    return 0;
}
void help_sound_play(intptr_t s) { help_sounds.push_back(std::string("play ") + help_sound_paths[s]); }
void help_sound_delete(intptr_t) {}
const ui_sound_ops_t help_sound_ops = {&help_sound_new, &help_sound_play, &help_sound_delete};

const entity_reg_t help_regs[] = {
    tk_entity_reg<mhelphdl_t>("ui.handler.menu.help"),
    tk_entity_reg<minfohdl_t>("ui.handler.menu.info"),
    tk_entity_reg<basehdl_t>("ui.test.help_main"),
    tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),
    tk_entity_reg<ui_common_button_t>("ui.comp.common.button"),
    tk_entity_reg<ui_common_frame_t>("ui.comp.common.frame"),
    tk_entity_reg<ui_common_slider_t>("ui.comp.common.slider"),
    tk_entity_reg<ui_portal_t>("ui.comp.portal"),
    tk_entity_reg<ui_text_t>("ui.comp.text"),
    tk_entity_reg<ui_group_e>("ui.comp.group"),
};

std::string help_shipped(const char* path)
{
    TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data" + path, std::ios::binary);
    TW_GCC_BOUNDS_WARNINGS_ON
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class mhelphdl_screen_t : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        (void)module_bind_host_table(&table);
        for (const entity_reg_t& r : help_regs) ASSERT_TRUE(entity_register(&r));
        for (const char* path : {"/ui/mhelp.esc", "/ui/mhelp_page.esc"}) {
            const std::string layout = help_shipped(path);
            ASSERT_FALSE(layout.empty()) << path;
            write_file(path, layout);
        }
        write_file("/ui/mmain.esc", "entity \"ui.test.help_main\" { }\n");
        help_texts.clear();
        help_sounds.clear();
        lcl_api_request();
        (void)lcl_callback(&help_lookup);
        basehdl_set_sound_ops(&help_sound_ops);
    }
    void TearDown() override
    {
        ui_wremove_all();
        basehdl_set_sound_ops(nullptr);
        (void)lcl_callback(nullptr);
        lcl_api_release();
        for (const entity_reg_t& r : help_regs) entity_unregister(&r);
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }

    // Opens the help screen as the main menu does and runs its first frame.
    void open()
    {
        main_item = ui_winsert("menu", "main", 0, "/ui/mmain.esc", false);
        ASSERT_NE(main_item, nullptr);
        window = ui_window_of(ui_winsert("menu", "help", 0, "/ui/mhelp.esc", true));
        ASSERT_NE(window, nullptr);
        help = dynamic_cast<mhelphdl_t*>(window->get_handler());
        ASSERT_NE(help, nullptr);
        frames(1);
    }
    // The text the page view shows, inside the portal's child window.
    std::string shown_text() const
    {
        auto* portal = dynamic_cast<ui_portal_t*>(window->root->find_component(mhelp_portal_view, false));
        ui_window_t* child = portal ? portal->get_child() : nullptr;
        return child ? screen_value(child, mhelp_text_view, "text") : "<no portal>";
    }
    static bool main_shown()
    {
        const ui_window_t* w = ui_window_of(ui_wget("menu", "main"));
        return w && w->visible;
    }

    host_api_t table;
    c_item_t* main_item = nullptr;   // the window registry's
    ui_window_t* window = nullptr;
    mhelphdl_t* help = nullptr;
};

TEST_F(mhelphdl_screen_t, the_first_frame_shows_page_zero_without_a_sound_a_press_clicks)
{
    help_texts = {{"df_hlp00_txt00", "Walk. "}, {"df_hlp00_txt01", "Run."}, {"df_hlp00_txt02", "^"},
                  {"df_hlp01_txt00", "Shoot."}, {"df_hlp01_txt01", "^"}};
    open();
    EXPECT_EQ(help->page, 0);
    EXPECT_STREQ(mhelphdl_t::page_text(), "Walk. Run.");
    EXPECT_EQ(shown_text(), "Walk. Run.");
    EXPECT_EQ(help_sounds, std::vector<std::string>{});
    frames(2);
    EXPECT_EQ(help_sounds, std::vector<std::string>{}) << "the first page is shown once";

    EXPECT_TRUE(screen_activate(window, mhelp_first_page_view + 1));
    EXPECT_EQ(help->page, 1);
    EXPECT_EQ(shown_text(), "Shoot.");
    EXPECT_EQ(help_sounds, std::vector<std::string>{"play /sounds/ui/click.ogg"});
}

// Each page's paragraphs end at the first text beginning with "^"; a page whose closing
// paragraph is missing from the texts ends at the gap, said once, instead of listing keys.
TEST_F(mhelphdl_screen_t, a_page_ends_at_its_caret_paragraph_or_at_a_missing_one)
{
    help_texts = {{"df_hlp00_txt00", "^"},
                  {"df_hlp01_txt00", "^ not shown"}, {"df_hlp01_txt01", "after"},
                  {"df_hlp02_txt00", "one "}, {"df_hlp02_txt01", "two"}, {"df_hlp02_txt02", "^x"},
                  {"df_hlp02_txt03", "three"},
                  {"df_hlp03_txt00", "alone"}};
    open();
    struct page_case_t { const char* name; i32 page; const char* text; int warnings; };
    const page_case_t cases[] = {
        {"caret_first", 1, "", 0},
        {"caret_after_two", 2, "one two", 0},
        {"closing_paragraph_missing", 3, "alone", 1},
        {"page_zero_empty", 0, "", 0},
    };
    for (const page_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(screen_activate(window, mhelp_first_page_view + static_cast<u32>(c.page)));
        EXPECT_EQ(help->page, c.page);
        EXPECT_STREQ(mhelphdl_t::page_text(), c.text);
        EXPECT_EQ(shown_text(), c.text);
    }
    EXPECT_EQ(log_count(msg_warning, "[mhelphdl_t] help page 3 has no text @@df_hlp03_txt01@@"), 1);
}

// Two paragraphs of 10,000 characters fill the 16,384-byte page: the second is cut so that the
// page holds 16,383 characters and its terminator, and nothing after it is read.
TEST_F(mhelphdl_screen_t, a_page_longer_than_its_buffer_is_cut_at_the_end)
{
    help_texts = {{"df_hlp00_txt00", std::string(10000, 'a')},
                  {"df_hlp00_txt01", std::string(10000, 'b')},
                  {"df_hlp00_txt02", "c"},
                  {"df_hlp00_txt03", "^"}};
    open();
    const std::string page = mhelphdl_t::page_text();
    ASSERT_EQ(page.size(), 16383u);
    EXPECT_EQ(page, std::string(10000, 'a') + std::string(6383, 'b'));
}

TEST_F(mhelphdl_screen_t, back_and_escape_show_the_main_menu)
{
    help_texts = {{"df_hlp00_txt00", "^"}};
    open();
    EXPECT_TRUE(screen_activate(window, mhelp_back_view));
    EXPECT_TRUE(main_shown());
    EXPECT_FALSE(window->visible) << "one menu window is shown at a time";
    ASSERT_TRUE(ui_wshow(window->item, 0));
    EXPECT_FALSE(main_shown());
    ui_act_param_t escape{};
    escape.key.key = ui_key_escape;
    EXPECT_TRUE(help->handle(window->root, ui_act_key_up, &escape));
    EXPECT_TRUE(main_shown());
    EXPECT_EQ(help_sounds, (std::vector<std::string>{"play /sounds/ui/accept.ogg", "play /sounds/ui/accept.ogg"}));
}

}  // namespace
