// The general, goals, checkpoint, script point and player start dialogs on the data the build
// ships: in the editor's run on the demo mission, a value changed in each dialog (a script point
// and a start placed first: the mission has none) is in the saved file, and nothing went wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor/echpointhdl.h"
#include "editor/egeneralhdl.h"
#include "editor/egoalhdl.h"
#include "editor/emainhdl.h"
#include "editor/eplayerstarthdl.h"
#include "editor/escriptpointhdl.h"
#include "module/base/cache_item.h"
#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "ui/toolkit/toolkit.h"

namespace {

class eprop_shipped_t : public game_client_test_t {
protected:
    // Types a text into an input line of the dialog, as the line reports it.
    static void type_into(ui_window_t* dialog, u32 view, const char* text)
    {
        ui_act_param_t param{};
        param.text = {text, true};
        EXPECT_TRUE(screen_act(dialog, view, ui_act_text_changed, &param)) << view;
    }
    static void slide(ui_window_t* dialog, u32 view, i32 value)
    {
        ui_act_param_t param{};
        param.value = value;
        EXPECT_TRUE(screen_act(dialog, view, ui_act_activate, &param)) << view;
    }
    // Closes the dialog with its OK and runs the frame in which the main window sees it hidden.
    void close(ui_window_t* dialog)
    {
        EXPECT_TRUE(screen_activate(dialog, 1));
        EXPECT_FALSE(dialog->visible);
        run_frames(1);
    }
};

TEST_F(eprop_shipped_t, a_change_in_each_dialog_is_saved_with_the_demo_mission)
{
    ASSERT_EQ(copy_built_data(), "");
    write_file("/missions/demo_copy.def", read_file("/missions/demo_stag.def"));
    boot({"-project", data_dir.c_str(), "-edit", "/missions/demo_copy.def"});
    run_frames(3);
    ui_window_t* window = ui_window_of(ui_wget("edit", "menu"));
    ASSERT_NE(window, nullptr);
    auto* hdl = dynamic_cast<emainhdl_t*>(window->get_handler());
    ASSERT_NE(hdl, nullptr);
    ASSERT_TRUE(hdl->world_built);
    game_bridge_t* bridge = game_get_bridge();

    ASSERT_TRUE(screen_activate(window, 410));
    ui_window_t* general = ui_window_of(bridge->find_window("edit_dlg", "general"));
    ASSERT_NE(general, nullptr);
    type_into(general, egeneral_name_view, "Stag at dawn");
    slide(general, egeneral_time_view, 0);
    close(general);

    ASSERT_TRUE(screen_activate(window, 420));
    ui_window_t* goals = ui_window_of(bridge->find_window("edit_dlg", "goal"));
    ASSERT_NE(goals, nullptr);
    EXPECT_TRUE(screen_activate(goals, egoal_bonus_view + goal_row_sniper));   // stealth, on in the file, goes off
    close(goals);

    def_obj_t* meadow = hdl->mission->find("checkpoints")->find("edge_of_the_meadow");
    ASSERT_NE(meadow, nullptr);
    ui_window_t* checkpoint = ui_window_of(hdl->open_props(meadow, 6));
    ASSERT_NE(checkpoint, nullptr);
    slide(checkpoint, echpoint_diameter_view, 12);
    close(checkpoint);

    const f32 at[3] = {2400.0f, 60.0f, 2400.0f};
    def_obj_t* point = hdl->new_record(1, at);
    ASSERT_NE(point, nullptr);
    ui_window_t* script_point = ui_window_of(hdl->open_props(point, 1));
    ASSERT_NE(script_point, nullptr);
    type_into(script_point, escriptpoint_name_view, "salt_lick");
    slide(script_point, escriptpoint_radius_view, 30);
    close(script_point);

    def_obj_t* start = hdl->new_record(2, at);
    ASSERT_NE(start, nullptr);
    ui_window_t* player_start = ui_window_of(hdl->open_props(start, 2));
    ASSERT_NE(player_start, nullptr);
    type_into(player_start, eplayerstart_name_view, "north_gate");
    close(player_start);

    ASSERT_TRUE(hdl->save());
    hdl->close_mission();
    res_lock_t file("/missions/demo_copy.def", 0xa00);
    ASSERT_NE(file.data, nullptr);
    const def_pool_t* saved = file.get<def_pool_t>();
    struct row_t {
        const char* object;
        const char* key;
        const char* value;
    };
    const row_t rows[] = {{"general", "name", "Stag at dawn"},
                          {"general", "time", "0"},
                          {"goals", "bonus_sniper", "true"},
                          {"goals", "bonus_stealth", "false"},
                          {"checkpoints.edge_of_the_meadow", "diameter", "600.0"},
                          {"script_points.script_point00", "name", "salt_lick"},
                          {"script_points.script_point00", "radius", "1500.0"},
                          {"start_positions.start_position00", "name", "north_gate"}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(std::string(r.object) + " " + r.key);
        const def_obj_t* object = saved->find(r.object);
        ASSERT_NE(object, nullptr);
        const char* value = object->get_value(r.key);
        EXPECT_STREQ(value ? value : "<none>", r.value);
    }
    for (const log_line_t& l : log_lines()) EXPECT_NE(l.level, msg_error) << l.text;
}

}  // namespace
