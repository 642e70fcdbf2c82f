// The animal dialogs on the data the build ships: in the editor's world on a copy of the demo
// mission, the stag gets an AI preset through its dialog and a script command through the script
// editor, whose "play behavior" lists the deer's labelled behaviours by translated label; the
// mission is saved, and the hunt on the saved file reads the script without a complaint.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "module/base/cache_item.h"
#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/toolkit.h"

namespace {

class escript_shipped_t : public game_client_test_t {
protected:
    // The built data folder copied into the test's, so that the editor may save beside it.
    void copy_data()
    {
        ASSERT_EQ(copy_built_data(), "");
    }
    static ui_list_t* list_of(ui_window_t* window, u32 dropdown_id)
    {
        auto* d = dynamic_cast<ui_dropdown_t*>(window->find_view(dropdown_id));
        return d ? d->get_list() : nullptr;
    }
    // The player's choice of an item (by key, or the first when key is null) in a drop-down.
    static void choose(ui_window_t* window, u32 dropdown_id, const char* key)
    {
        ui_list_t* l = list_of(window, dropdown_id);
        ASSERT_NE(l, nullptr) << dropdown_id;
        ASSERT_GT(l->item_count(), 0u) << dropdown_id;
        i32 at = 0;
        if (key) {
            ui_list_key_t k{key, false, ui_item_text};
            at = l->find_item(&k, 0);
        }
        ASSERT_GE(at, 0) << key;
        ASSERT_TRUE(l->select_item(at, true));
    }
    static void press(ui_window_t* window, u32 id)
    {
        auto* b = dynamic_cast<ui_button_t*>(window->find_view(id));
        ASSERT_NE(b, nullptr) << id;
        b->press();
    }
    static int said(const std::string& text)
    {
        int n = 0;
        for (i32 level = msg_verbose; level <= msg_error; ++level) n += log_count_containing(level, text);
        return n;
    }
};

TEST_F(escript_shipped_t, the_stag_gets_a_preset_and_a_command_that_the_hunt_reads)
{
    copy_data();
    write_file("/missions/demo_copy.def", read_file("/missions/demo_stag.def"));
    boot({"-project", data_dir.c_str(), "-edit", "/missions/demo_copy.def"});
    run_frames(3);
    ui_window_t* main_window = ui_window_of(ui_wget("edit", "menu"));
    ASSERT_NE(main_window, nullptr);
    auto* editor = dynamic_cast<emainhdl_t*>(main_window->get_handler());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->world_built);
    def_obj_t* stag = editor->mission->find("animals.stag");
    ASSERT_NE(stag, nullptr);

    // The animal dialog: a preset for the stag, then its script.
    c_item_t* dialog_item = editor->open_props(stag, 0);
    ui_window_t* dialog = ui_window_of(dialog_item);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dynamic_cast<eanimalhdl_t*>(dialog->get_handler()), nullptr);
    choose(dialog, 200, nullptr);
    const std::string preset = stag->get_dvalue("aipreset", "");
    EXPECT_FALSE(preset.empty());
    press(dialog, 2);
    ui_window_t* script = ui_window_of(ui_wget("edit_dlg", "animal_script"));
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(script->visible);
    EXPECT_FALSE(dialog->visible);

    // Its own first command: "play behavior", offered the deer's labelled behaviours sorted by
    // their English labels (Call, Graze, Lie down, Look around, Scrape, Sniff, Stand alert).
    press(script, escripthdl_t::own_view);
    choose(script, escripthdl_t::action_view, "play behavior");
    EXPECT_EQ(screen_rows(script, escripthdl_t::param_view),
              (std::vector<std::string>{"call", "stand_graze", "lay", "stand_look", "stand_scrape", "stand_sniff", "alert"}));
    choose(script, escripthdl_t::param_view, "stand_graze");
    press(script, escripthdl_t::close_view);
    EXPECT_FALSE(script->visible);
    EXPECT_TRUE(dialog->visible);
    press(dialog, 1);
    run_frames(2);
    ASSERT_TRUE(editor->save());
    for (const log_line_t& l : log_lines()) EXPECT_NE(l.level, msg_error) << l.text;

    // The hunt on the saved file, in a new start of the program.
    exec("quit");
    run_frames(2);
    ASSERT_EQ(host_process_count(), 0);
    reboot({"-project", data_dir.c_str()});
    run_frames(2);
    exec("set g_bullet_time 0");
    host_messages_reset();
    ASSERT_NE(enter_level("start /missions/demo_copy.def"), nullptr);
    EXPECT_EQ(said("MISSION SCRIPT"), 0);
    res_lock_t saved("/missions/demo_copy.def", 0xa00);
    ASSERT_NE(saved.data, nullptr);
    const def_obj_t* command = saved.get<def_pool_t>()->find("animals.stag.script.cmd", 0);
    ASSERT_NE(command, nullptr);
    EXPECT_STREQ(command->get_value("action"), "play behavior");
    EXPECT_STREQ(command->get_value("param"), "stand_graze");
    EXPECT_STREQ(saved.get<def_pool_t>()->find("animals.stag")->get_value("aipreset"), preset.c_str());
    for (const log_line_t& l : log_lines()) EXPECT_NE(l.level, msg_error) << l.text;
}

}  // namespace
