// The editor's main window in a client booted with "-edit", on its shipped layout: the password
// of a protected mission (any letter case, asked again when wrong, cancel back to the missions
// menu), the keys of the tools and camera levels, the save button read back, the test run that
// returns to the editor at the stored camera without the password, and a closed trail dialog.
#include "editor/emainhdl.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/edit_node.h"
#include "editor/eprophdl.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/support/module_host.h"
#include "tests/support/vfs_file.h"
#include "tolv/cipher.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/toolkit.h"

namespace {

// Reads a shipped file from the source tree's data folder, in binary so that its bytes stay as
// they are. A path that does not open gives an empty string and no failure here, so a wrong path
// shows only later, when the editor's window is looked for.
std::string emain_shipped(const char* path)
{
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pool as text, so that two states of a mission can be compared with one string comparison.
std::string emain_text_of(const def_pool_t& pool)
{
    // The first call, without a buffer, only asks for the length. The second gets one byte more
    // for the closing zero, which the resize then drops so that it takes no part in a comparison.
    const i32 n = pool.write_to_mem(nullptr, 0);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    (void)pool.write_to_mem(s.data(), n + 1);
    s.resize(static_cast<size_t>(n));
    return s;
}

constexpr const char* emain_password = "Stag";   // never to be seen in a message

// A mission of an area without a map: the editor opens it and its world stays bare.
std::string emain_mission(const char* password)
{
    // Without a password the key is left out altogether, and the editor opens straight on the
    // select tool. Only trail00 carries "referenced"; trail01 has no such key, which the trail
    // dialog's test relies on.
    std::string general = "general { area = \"valley\" time = 7 wind_dir = (1.0, 0.0, 0.0)";
    if (password) general += std::string(" password = \"") + password + "\"";
    return general + " }\n"
                     "trails { trail00 { bond = \"-\" referenced = true } trail01 { bond = \"-\" } }\n";
}

class emainhdl_screen_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        for (const char* path : {"/ui/emain.esc", "/ui/inpbox.esc", "/ui/msgbox.esc", "/ui/mmissions.esc",
                                 "/defs/basedefs.def", "/scripts/helpers/edit_support.esc"})
            write_file(path, emain_shipped(path));
        write_file("/defs/game.def", "map_areas { valley { name = \"Valley\" public = true } }\n");
        write_file("/scripts/profiles/edit.esc",
                   "entity \"actors.edit_starter\" { evalues { \"position\" : \"1000 0 1000\" } }\n");
        // The property dialogs are bare windows with nothing but their handler, since the tests
        // look at what a dialog is bound to and not at its layout.
        write_file("/ui/etrail.esc", "entity \"ui.handler.edit.trail_prop\" { }\n");
        write_file("/ui/egeneral.esc", "entity \"ui.handler.edit.general_prop\" { }\n");
        write_file("/ui/egoal.esc", "entity \"ui.handler.edit.goal_prop\" { }\n");
        write_file("/ui/egear.esc", "entity \"ui.handler.edit.gear_prop\" { }\n");
    }

    void TearDown() override
    {
        // The recorder was given the address of the client's table, so it has to go before the
        // base class takes the client down.
        recorder.reset();
        game_client_test_t::TearDown();
    }

    // Boots the client on "-edit <path>" and runs the frames that open the editor's window.
    void open(const std::string& path)
    {
        boot({"-edit", path.c_str()});
        // Made after the boot and before the frames, so it holds the commands queued while the
        // window opens but none from the boot itself.
        recorder = std::make_unique<screen_recorder_t>(&table);
        run_frames(3);
        find_window();
    }
    // Looks the window and its handler up by name. It is called again after a test run, because
    // pointers taken before the run need not hold once the editor has come back.
    void find_window()
    {
        window = ui_window_of(ui_wget("edit", "menu"));
        ASSERT_NE(window, nullptr);
        hdl = dynamic_cast<emainhdl_t*>(window->get_handler());
        ASSERT_NE(hdl, nullptr);
    }
    edit_starter_t* camera() const { return emainhdl_t::camera(); }
    static def_obj_t* stored() { return game_get_profile()->get_object("editor"); }

    // Writes the text into the open input box and presses its OK.
    void answer_password(const char* text)
    {
        const ui_window_t* box = ui_window_of(ui_wget("modal", "inputbox"));
        ASSERT_NE(box, nullptr);
        auto* line = dynamic_cast<ui_inputline_t*>(box->root->find_component(11, false));
        ASSERT_NE(line, nullptr);
        line->set_text(text, false);
        ASSERT_TRUE(screen_answer_box("inputbox", 1));
        run_frames(1);
    }
    // Hands the event straight to the windows, past the host's input, so a test can check the
    // result at once without running a frame.
    static void key(u32 type, u16 code)
    {
        ui_event_t e;
        e.type = type;
        e.key = code;
        (void)ui_windows_input(&e);
    }
    // Every message of the run that holds the text, at any level.
    static int said(const std::string& text)
    {
        // Sums the counts level by level, which needs the message levels to be consecutive numbers
        // from verbose to error.
        int n = 0;
        for (i32 level = msg_verbose; level <= msg_error; ++level) n += log_count_containing(level, text);
        return n;
    }

    std::unique_ptr<screen_recorder_t> recorder;
    ui_window_t* window = nullptr;
    emainhdl_t* hdl = nullptr;
};

// ---- Password ---------------------------------------------------------------------------------

TEST_F(emainhdl_screen_t, a_protected_mission_takes_its_password_in_any_case_and_asks_again_when_wrong)
{
    write_file("/missions/m.def", emain_mission(emain_password));
    open("/missions/m.def");
    EXPECT_EQ(hdl->tool, edit_tool_password);
    EXPECT_TRUE(screen_box_open("inputbox"));
    EXPECT_FALSE(hdl->world_built);

    // The password with one letter more, so a comparison that stops at the password's length would
    // wrongly take it.
    answer_password("Stage");
    EXPECT_TRUE(screen_box_open("inputbox")) << "a wrong password is asked again";
    EXPECT_EQ(hdl->tool, edit_tool_password);
    answer_password("");
    EXPECT_TRUE(screen_box_open("inputbox"));

    // Each letter has the other case than in "Stag", so this passes only when case is ignored for
    // the whole word.
    answer_password("sTAG");
    EXPECT_FALSE(screen_box_open("inputbox"));
    EXPECT_EQ(hdl->tool, edit_tool_select);
    EXPECT_EQ(game_get_context()->get_int("game_type", 0), emain_game_type);
    // Taking the password queues nothing, whereas cancelling queues a menu command.
    EXPECT_TRUE(recorder->commands.empty());
    // Neither the right password nor a wrong try may reach the log, at any level.
    EXPECT_EQ(said(emain_password), 0);
    EXPECT_EQ(said("Stage"), 0);
}

TEST_F(emainhdl_screen_t, cancelling_the_password_queues_the_missions_menu_with_the_path_as_one_word)
{
    write_file("/missions/my hunt.def", emain_mission(emain_password));
    open("/missions/my hunt.def");
    ASSERT_TRUE(screen_box_open("inputbox"));
    ASSERT_TRUE(screen_answer_box("inputbox", 2));
    run_frames(1);
    ASSERT_FALSE(recorder->commands.empty());
    // The command is "mission" followed directly by the path "/missions/my hunt.def". The quotes
    // keep the blank in the file's name from splitting it into two words.
    EXPECT_EQ(recorder->commands.front(), "menu \"mission/missions/my hunt.def\"");
    EXPECT_FALSE(hdl->world_built);
}

// ---- Keys -------------------------------------------------------------------------------------

TEST_F(emainhdl_screen_t, keys_set_the_tools_and_escape_returns_to_select)
{
    write_file("/missions/m.def", emain_mission(nullptr));
    open("/missions/m.def");
    ASSERT_EQ(hdl->tool, edit_tool_select);
    struct row_t {
        u16 key;
        u32 tool;
    };
    // Each row asks for another tool than the one before it, and select comes last, so a key that
    // does nothing fails its row.
    const row_t rows[] = {{0x20, edit_tool_delete},         {0x1E, edit_tool_animal},    {0x14, edit_tool_script_point},
                          {0x19, edit_tool_start_position}, {0x13, edit_tool_trail},     {0x30, edit_tool_container},
                          {0x2E, edit_tool_checkpoint},     {0x31, edit_tool_ambient_animal}, {0x1F, edit_tool_select}};
    for (const row_t& r : rows) {
        key(ui_ev_key_down, r.key);
        key(ui_ev_key_up, r.key);
        EXPECT_EQ(hdl->tool, r.tool) << r.key;
    }
    key(ui_ev_key_down, 0x30);
    // The container tool is set first so that escape has a tool to leave. The press alone goes
    // back to select; the list panel must not change until the key is let go.
    key(ui_ev_key_down, ui_key_escape);
    EXPECT_EQ(hdl->tool, edit_tool_select);
    // Its release switches the object list.
    EXPECT_FALSE(screen_shown(window, emain_list_panel_view));
    key(ui_ev_key_up, ui_key_escape);
    EXPECT_TRUE(screen_shown(window, emain_list_panel_view));
}

TEST_F(emainhdl_screen_t, keys_1_to_4_set_the_camera_level_and_store_it_as_last_cam)
{
    write_file("/missions/m.def", emain_mission(nullptr));
    open("/missions/m.def");
    ASSERT_NE(camera(), nullptr);
    // Out of order, so a level that merely counted up with each press would fail.
    for (const u32 level : {3u, 0u, 2u, 1u}) {
        // The key's code is 0x02 plus the level: level 0 is 0x02 and level 3 is 0x05.
        key(ui_ev_key_down, static_cast<u16>(0x02 + level));
        key(ui_ev_key_up, static_cast<u16>(0x02 + level));
        EXPECT_EQ(camera()->zoom, level);
        // The default of -1 tells a missing last_cam from a stored level 0.
        EXPECT_EQ(stored()->get_int("last_cam", -1), static_cast<i32>(level));
    }
    // The arrows scroll while held; the diagonal keys both ways.
    key(ui_ev_key_down, ui_key_left);
    EXPECT_EQ(camera()->pan_x, -1.0f);
    // The left arrow is still held, so both axes pan at once. Letting the arrow go must clear x
    // alone and leave z at 1.
    key(ui_ev_key_down, 0x50);
    EXPECT_EQ(camera()->pan_z, 1.0f);
    key(ui_ev_key_up, ui_key_left);
    EXPECT_EQ(camera()->pan_x, 0.0f);
    EXPECT_EQ(camera()->pan_z, 1.0f);
    // 0x50 has not been let go, so z turns from 1 to -1 by the later press. The release of 0x49
    // then clears both axes, though 0x50 never had a release.
    key(ui_ev_key_down, 0x49);
    EXPECT_EQ(camera()->pan_x, 1.0f);
    EXPECT_EQ(camera()->pan_z, -1.0f);
    key(ui_ev_key_up, 0x49);
    EXPECT_EQ(camera()->pan_x, 0.0f);
    EXPECT_EQ(camera()->pan_z, 0.0f);
}

// ---- Save and test run ------------------------------------------------------------------------

TEST_F(emainhdl_screen_t, save_writes_the_edited_mission_enciphered_and_the_cache_reads_it_back_equal)
{
    write_file("/missions/m.def", emain_mission(nullptr));
    open("/missions/m.def");
    ASSERT_NE(hdl->mission, nullptr);
    const f32 at[3] = {10.0f, 0.0f, 20.0f};
    // The new record makes the mission differ from the file on disk, so a save that wrote the old
    // contents would be found out below.
    ASSERT_NE(hdl->new_record(6, at), nullptr);
    const std::string edited = emain_text_of(*hdl->mission);
    EXPECT_TRUE(screen_activate(window, emain_save_view));
    const std::string bytes = vfs_file_bytes("/missions/m.def");
    ASSERT_TRUE(cipher_is_enciphered(bytes.data(), static_cast<u32>(bytes.size())));

    // Let go by the editor, the mission is read anew from the file.
    hdl->close_mission();
    res_lock_t file("/missions/m.def", 0xa00);
    ASSERT_NE(file.data, nullptr);
    // Both sides come from the same writer, so equal text means the file was deciphered and parsed
    // to the same records, whatever its own spacing.
    EXPECT_EQ(emain_text_of(*file.get<def_pool_t>()), edited);
}

TEST_F(emainhdl_screen_t, a_test_run_stores_the_camera_and_returns_there_without_the_password)
{
    write_file("/missions/m.def", emain_mission(emain_password));
    open("/missions/m.def");
    answer_password(emain_password);
    ASSERT_EQ(hdl->tool, edit_tool_select);
    // 0x04 is level 2. Level and position are both set by hand, away from the start at (1000, 0,
    // 1000), so the return below can't pass by landing on the starting place.
    key(ui_ev_key_down, 0x04);
    ASSERT_EQ(camera()->zoom, 2u);
    camera()->position = vec3(1234.0f, 50.0f, 2345.0f);

    EXPECT_TRUE(screen_activate(window, emain_try_view));
    // The test run keeps its level under last_clev, a key apart from the last_cam that the level
    // keys write.
    EXPECT_EQ(stored()->get_int("last_clev", -1), 2);
    f32 place[3] = {};
    ASSERT_TRUE(stored()->get_point("last_cpos", place));
    EXPECT_EQ(place[0], 1234.0f);
    EXPECT_EQ(place[2], 2345.0f);
    const std::string bytes = vfs_file_bytes("/missions/m.def");
    EXPECT_TRUE(cipher_is_enciphered(bytes.data(), static_cast<u32>(bytes.size())));
    EXPECT_FALSE(window->visible);
    EXPECT_FALSE(game_get_bridge()->draw_enabled);
    EXPECT_TRUE(window_shown("menu", "user_missions"));

    // The hunt started from the missions screen ends with "exit", which comes back to the editor.
    (void)game_get_context()->set_int("game_type", emain_test_game_type);
    exec("exit");
    run_frames(3);
    // The window and handler from before the run are not reused; the checks below are on what is
    // open now.
    find_window();
    EXPECT_FALSE(screen_box_open("inputbox"));
    EXPECT_EQ(hdl->tool, edit_tool_select);
    ASSERT_NE(camera(), nullptr);
    EXPECT_EQ(camera()->zoom, 2u);
    EXPECT_EQ(camera()->position.x, 1234.0f);
    EXPECT_EQ(camera()->position.z, 2345.0f);
    EXPECT_EQ(game_get_context()->get_int("game_type", 0), emain_game_type);
    EXPECT_EQ(said(emain_password), 0);
}

TEST_F(emainhdl_screen_t, back_from_the_missions_menu_without_a_hunt_the_editor_is_as_it_was)
{
    write_file("/missions/m.def", emain_mission(nullptr));
    open("/missions/m.def");
    ASSERT_TRUE(screen_set_bridge_mode(bridge_mode_editor));
    const u32 nodes = hdl->objects.get_count();
    ASSERT_EQ(nodes, 2u) << "the two trails";
    EXPECT_TRUE(screen_activate(window, emain_try_view));
    ui_window_t* missions = ui_window_of(ui_wget("menu", "user_missions"));
    ASSERT_NE(missions, nullptr);
    EXPECT_TRUE(screen_activate(missions, 1));
    EXPECT_TRUE(window->visible);
    EXPECT_TRUE(game_get_bridge()->draw_enabled);
    EXPECT_EQ(game_get_context()->get_int("game_type", 0), emain_game_type);
    // The same count as before means that coming back neither lost the trails' nodes nor added
    // them a second time.
    EXPECT_EQ(hdl->objects.get_count(), nodes);
    EXPECT_FALSE(hdl->returning);
}

// ---- Dialogs ----------------------------------------------------------------------------------

TEST_F(emainhdl_screen_t, closing_a_trail_dialog_marks_the_trail_its_bond_names_whatever_the_case)
{
    write_file("/missions/m.def", emain_mission(nullptr));
    open("/missions/m.def");
    def_obj_t* trails = hdl->mission->find("trails");
    ASSERT_NE(trails, nullptr);
    def_obj_t* first = trails->find("trail00");
    def_obj_t* second = trails->find("trail01");
    ASSERT_NE(second, nullptr);
    key(ui_ev_key_down, 0x13);   // a placement tool, left by the dialog's closing
    // Kind 5 opens the trail dialog on trail01. While a dialog is open the tool panel is hidden,
    // and it returns once the dialog has closed.
    c_item_t* dialog = hdl->open_props(second, 5);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(screen_shown(window, emain_tool_panel_view));
    (void)second->set_value("bond", "TRAIL00");   // what the dialog writes
    (void)ui_whide(dialog);
    run_frames(1);
    // The file already marks trail00, so what is tested is that the mark survives although the
    // bond is written in capitals.
    EXPECT_TRUE(first->get_bool("referenced", false));
    // The default is the opposite of what is expected. Since trail01 has no such key in the file,
    // only a false that was really written passes.
    EXPECT_FALSE(second->get_bool("referenced", true));
    EXPECT_EQ(hdl->open_dialog, nullptr);
    EXPECT_EQ(hdl->open_kind, -1);
    EXPECT_TRUE(screen_shown(window, emain_tool_panel_view));
    EXPECT_EQ(hdl->tool, edit_tool_select);
}

// The mission's buttons 410, 420 and 430 bind their dialogs to "general", "goals" and "gear".
TEST_F(emainhdl_screen_t, the_mission_buttons_open_their_dialogs_on_their_sections)
{
    write_file("/missions/m.def", emain_mission(nullptr));
    open("/missions/m.def");
    struct row_t {
        u32 view;
        const char* window;
        const char* section;
    };
    // The window's name and the section's name are separate columns because they differ for the
    // goals: the window is "goal", the section "goals".
    const row_t rows[] = {{410, "general", "general"}, {420, "goal", "goals"}, {430, "gear", "gear"}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.window);
        EXPECT_TRUE(screen_activate(window, r.view));
        const ui_window_t* dialog = ui_window_of(game_get_bridge()->find_window("edit_dlg", r.window));
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->visible);
        const auto* props = dynamic_cast<const eprophdl_t*>(dialog->get_handler());
        ASSERT_NE(props, nullptr);
        // Compares addresses, not contents: the dialog must work on the mission's own object, or
        // its edits would miss the mission that gets saved.
        EXPECT_EQ(props->bound, hdl->mission->find(r.section));
        EXPECT_EQ(props->owner, window->handler);
        EXPECT_FALSE(screen_shown(window, emain_tool_panel_view));
        (void)ui_whide(hdl->open_dialog);
        run_frames(1);
        EXPECT_TRUE(screen_shown(window, emain_tool_panel_view));
        EXPECT_EQ(hdl->open_dialog, nullptr);
    }
}

// ---- Memory -----------------------------------------------------------------------------------

class emainhdl_memory_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
    }
    void TearDown() override
    {
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
};

// The engine moves an entity's memory and calls mem_move: the object list must then take its
// nodes from the pool at the new place, not from the old one, which is gone.
TEST_F(emainhdl_memory_t, a_moved_handler_keeps_its_object_list)
{
    // The extra bytes leave room to move the start up to an aligned address, which a byte vector
    // does not promise for every type.
    std::vector<unsigned char> old_place(sizeof(emainhdl_t) + alignof(emainhdl_t));
    std::vector<unsigned char> new_place(sizeof(emainhdl_t) + alignof(emainhdl_t));
    // Rounds the block's start up to the handler's alignment. With an alignment of 16, 0x1009 plus
    // 15 is 0x1018, and clearing the low four bits gives 0x1010.
    auto aligned = [](std::vector<unsigned char>& block) {
        const auto at = reinterpret_cast<uintptr_t>(block.data());
        return reinterpret_cast<unsigned char*>((at + alignof(emainhdl_t) - 1) & ~(uintptr_t{alignof(emainhdl_t)} - 1));
    };
    unsigned char* from = aligned(old_place);
    unsigned char* to = aligned(new_place);
    auto* first = new (from) emainhdl_t();
    // One node before the move, so the pool already owns a block whose addresses must be put
    // right.
    ASSERT_NE(first->objects.append(), nullptr);
    // A raw copy without a constructor, so pointers into the handler itself still aim at the old
    // place until mem_move gets the distance in bytes.
    std::memcpy(to, from, sizeof(emainhdl_t));
    auto* moved = reinterpret_cast<emainhdl_t*>(to);
    (void)moved->mem_move(to - from);
    old_place.assign(old_place.size(), 0xcd);   // the old place holds nothing of it any more
    old_place.clear();
    old_place.shrink_to_fit();
    for (int i = 0; i < 20; ++i) ASSERT_NE(moved->objects.append(), nullptr);   // a second block of the pool
    EXPECT_EQ(moved->objects.get_count(), 21u);
    // Placement new needs the destructor called by hand. It runs for the new place only: the old
    // bytes were copied, not destroyed, and a second destructor would release the same nodes
    // twice.
    moved->~emainhdl_t();
}

}  // namespace
