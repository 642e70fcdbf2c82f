// The mission chooser in a booted client, on its shipped layout: the public areas, the name's
// characters and length as the player types them, OK and Enter with an empty name, the replace
// question with its Yes, No and a file that cannot be deleted, and the editor started on the
// quoted path.
#include "editor/eselecthdl.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "module/base/host_table.h"
#include "testkit/screen_kit.h"
#include "tests/support/gcc_bounds_warnings.h"
#include "ui/toolkit/toolkit.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/support/vfs_file.h"
#include "tolv/cipher.h"
#include "tolv/ui_window.h"

namespace {

// Reads a file from the data folder of the source tree, byte for byte; path starts with a slash
// because it is appended directly. A file that cannot be opened gives an empty string, and nothing
// here reports it.
std::string eselect_shipped(const char* path)
{
    TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data" + path, std::ios::binary);
    TW_GCC_BOUNDS_WARNINGS_ON
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Three areas, the middle one not public.
const char* const eselect_game_def =
    "map_areas {\n"
    "  valley { name = \"Valley\" public = true }\n"
    "  secret { name = \"Secret\" public = false }\n"
    "  hills { name = \"Hills\" public = true }\n"
    "}\n";

class eselecthdl_screen_t : public game_client_test_t {
protected:
    // The files are written before boot() so that the client starts with them in place, and the
    // recorder is made after the first frames, so its commands hold nothing from the start-up.
    void SetUp() override
    {
        game_client_test_t::SetUp();
        for (const char* path : {"/ui/eselect.esc", "/ui/msgbox.esc", "/defs/basedefs.def"})
            write_file(path, eselect_shipped(path));
        write_file("/defs/game.def", eselect_game_def);
        // The question gets a known wording here, so a test can compare the whole text: "Replace
        // /missions/old.def?".
        write_file("/scripts/local.def", screen_local_def({{"e_se_replacequestion", "Replace %s?"}}));
        // The folder must exist even in tests that create no mission, as std::filesystem::is_empty
        // throws on a missing path.
        std::filesystem::create_directories(data_dir + "/missions");
        boot();
        run_frames(2);
        recorder = std::make_unique<screen_recorder_t>(&table);
        game_bridge_t* bridge = game_get_bridge();
        ASSERT_NE(bridge, nullptr);
        window_item = bridge->insert_window("menu_dialog", "edit_select", 2, "/ui/eselect.esc", ui_show_modal);
        window = ui_window_of(window_item);
        ASSERT_NE(window, nullptr);
        // The layout has to give the window this handler; without the check, a wrong layout would
        // only show as puzzling failures in the tests.
        ASSERT_NE(dynamic_cast<eselecthdl_t*>(window->get_handler()), nullptr);
    }

    void TearDown() override
    {
        recorder.reset();
        game_client_test_t::TearDown();
    }

    // A character of 0 means a key without text, such as Enter or Escape.
    static void key(u32 type, u16 code, u32 character = 0)
    {
        ui_event_t e;
        e.type = type;
        e.key = code;
        e.character = character;
        (void)ui_windows_input(&e);
    }
    static void tap(u16 code)
    {
        key(ui_ev_key_down, code);
        key(ui_ev_key_up, code);
    }
    // Types each character as a key press, as the player does.
    static void type(const std::string& text)
    {
        for (const char c : text) {
            // Each character goes out under the same key code and differs only in its character
            // field. The cast stops sign extension: a char of -28 arrives as 228, not as
            // 4294967268.
            key(ui_ev_key_down, 30, static_cast<unsigned char>(c));
            key(ui_ev_key_up, 30);
        }
    }
    std::string typed() const
    {
        const auto* line = dynamic_cast<const ui_inputline_t*>(window->root->find_component(eselect_name_view, false));
        // The marker text differs from "", so a missing input line cannot pass for an empty one.
        return line ? line->get_text() : "<no input line>";
    }

    std::unique_ptr<screen_recorder_t> recorder;
    c_item_t* window_item = nullptr;
    ui_window_t* window = nullptr;
};

TEST_F(eselecthdl_screen_t, lists_the_public_areas_in_file_order_with_the_first_selected)
{
    // The rows are compared by record key, "valley", not by the shown name "Valley".
    EXPECT_EQ(screen_rows(window, eselect_areas_view), (std::vector<std::string>{"valley", "hills"}));
    EXPECT_EQ(screen_selected_row(window, eselect_areas_view), 0);
}

TEST_F(eselecthdl_screen_t, an_empty_name_leaves_ok_and_enter_inert)
{
    EXPECT_FALSE(screen_active(window, eselect_ok_view));
    tap(ui_key_enter);
    EXPECT_TRUE(window->visible);
    EXPECT_TRUE(recorder->commands.empty());
    type("a");
    EXPECT_TRUE(screen_active(window, eselect_ok_view));
    // Deleting the only character must turn OK off again, so its state follows the text in both
    // directions and not just on the first key.
    tap(ui_key_backspace);
    EXPECT_EQ(typed(), "");
    EXPECT_FALSE(screen_active(window, eselect_ok_view));
    tap(ui_key_enter);
    EXPECT_TRUE(recorder->commands.empty());
    EXPECT_TRUE(std::filesystem::is_empty(data_dir + "/missions"));

    // Escape is Cancel: the chooser goes, nothing made.
    tap(ui_key_escape);
    EXPECT_FALSE(window->visible);
    EXPECT_TRUE(recorder->commands.empty());
}

// Characters that are not letters, digits or "_" never enter the line; a 50th character would cut
// ".def" off the mission's 63-character path.
TEST_F(eselecthdl_screen_t, the_name_takes_letters_digits_and_underscores_up_to_49)
{
    // Of the 14 characters typed, the space, the dot and the quote are dropped one by one, and
    // typing goes on after each; 11 remain.
    type("stag hunt.2_b\"");
    EXPECT_EQ(typed(), "staghunt2_b");
    struct row_t {
        std::string text;
        bool allowed;
    };
    // "/missions/" is 10 characters and ".def" is 4, so 49 more make exactly 63 and a 50th makes
    // 64. The empty text is allowed in the line, although OK stays inactive with it.
    const row_t rows[] = {{"", true},           {"Stag_2", true},  {"a b", false}, {"a.b", false},
                          {"a/b", false},       {"a\"b", false},   {std::string(49, 'x'), true},
                          {std::string(50, 'x'), false}};
    for (const row_t& r : rows) EXPECT_EQ(screen_propose_text(window, eselect_name_view, r.text.c_str()), r.allowed) << r.text;
}

TEST_F(eselecthdl_screen_t, a_new_name_writes_the_plain_file_on_the_selected_area_and_starts_the_editor)
{
    auto* areas = dynamic_cast<ui_list_t*>(window->root->find_component(eselect_areas_view, false));
    ASSERT_NE(areas, nullptr);
    // Row 1 is "hills", since the non-public "secret" has no row. Choosing a row other than the
    // first shows that the selection, not a default, ends up in the file.
    ASSERT_TRUE(areas->select_item(1, true));
    type("stag_1");
    tap(ui_key_enter);
    const std::string text = vfs_file_bytes("/missions/stag_1.def");
    EXPECT_NE(text.find("area = \"hills\"\n    time = 7\n"), std::string::npos) << "[" << text << "]";
    // Comparing the whole vector also proves that the editor was started just once.
    EXPECT_EQ(recorder->commands, std::vector<std::string>{"edit \"/missions/stag_1.def\""});
}

TEST_F(eselecthdl_screen_t, yes_to_replace_writes_a_fresh_plain_file_with_time_7)
{
    // An enciphered mission of the other area, with a time of its own.
    const std::string old_text = "general { area = \"hills\" time = 3 }\n";
    // The old file differs from what the chooser would write in area, in time and in being
    // enciphered, so anything carried over into the new file would show.
    cipher_buf_t* sealed = cipher_buf(old_text.data(), static_cast<u32>(old_text.size()), nullptr);
    ASSERT_NE(sealed, nullptr);
    // The length is passed because enciphered bytes may include zeros; the string holds its own
    // copy, so the buffer can be freed right after.
    write_file("/missions/old.def", std::string(sealed->data, sealed->length));
    cipher_buf_free(sealed);
    const std::string old_bytes = vfs_file_bytes("/missions/old.def");

    type("old");
    tap(ui_key_enter);
    ASSERT_TRUE(screen_box_open("messagebox"));
    EXPECT_EQ(screen_value(ui_window_of(ui_wget("modal", "messagebox")), 11), "Replace /missions/old.def?");
    EXPECT_TRUE(recorder->commands.empty());

    // No keeps the old file.
    ASSERT_TRUE(screen_answer_box("messagebox", 2));
    // Frames run before the checks, so that a delete or command put off to a later frame would be
    // noticed.
    run_frames(2);
    EXPECT_EQ(vfs_file_bytes("/missions/old.def"), old_bytes);
    EXPECT_TRUE(recorder->commands.empty());

    // The chooser is still open with "old" in its line, so Enter alone asks the question again.
    tap(ui_key_enter);
    ASSERT_TRUE(screen_answer_box("messagebox", 1));
    run_frames(1);
    const std::string fresh = vfs_file_bytes("/missions/old.def");
    EXPECT_FALSE(cipher_is_enciphered(fresh.data(), static_cast<u32>(fresh.size())));
    EXPECT_NE(fresh.find("general {\n    area = \"valley\"\n    time = 7\n"), std::string::npos) << fresh;
    EXPECT_EQ(recorder->commands, std::vector<std::string>{"edit \"/missions/old.def\""});
}

TEST_F(eselecthdl_screen_t, a_file_that_cannot_be_deleted_is_reported_and_asked_about_again)
{
    // A folder with something inside it stands where the mission file would be: the name counts as
    // taken, but a plain delete of it fails.
    std::filesystem::create_directories(data_dir + "/missions/kept.def/inside");
    type("kept");
    tap(ui_key_enter);
    ASSERT_TRUE(screen_answer_box("messagebox", 1));
    run_frames(1);
    // The compared text stops at the bracket, leaving out the reason that follows, and the count
    // of 1 shows that one Yes makes one attempt.
    EXPECT_EQ(log_count_containing(msg_error, "Cannot delete mission file '/missions/kept.def'. ["), 1);
    EXPECT_TRUE(screen_box_open("messagebox"));
    EXPECT_TRUE(std::filesystem::is_directory(data_dir + "/missions/kept.def/inside"));
    EXPECT_TRUE(recorder->commands.empty());
}

}  // namespace
