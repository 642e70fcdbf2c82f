// The ambient animal, container, trail and gear dialogs on the data the build ships, in the
// editor booted with "-edit" on a copy of the demo mission: a value changed in each dialog and
// the mission saved, the file holds them all; closing the trail dialog marks the trail it bonds to.
#include <filesystem>
#include <string>

#include "editor/eambienthdl.h"
#include "editor/egearhdl.h"
#include "editor/emainhdl.h"
#include "editor/etrailhdl.h"
#include "module/base/cache_item.h"
#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/toolkit.h"

namespace {

class eobject_dialogs_shipped_t : public game_client_test_t {
protected:
    // Picks an item of a drop-down or list by its key, as the player does.
    static void pick(ui_window_t* w, u32 view_id, const char* key)
    {
        ui_view_t* view = w->find_view(view_id);
        ui_list_t* list = dynamic_cast<ui_list_t*>(view);
        if (auto* dropdown = dynamic_cast<ui_dropdown_t*>(view)) list = dropdown->get_list();
        ASSERT_NE(list, nullptr) << view_id;
        ui_list_key_t wanted{key, false, ui_item_text};
        const i32 row = list->find_item(&wanted, 0);
        ASSERT_GE(row, 0) << key;
        ASSERT_TRUE(list->select_item(row, true));
    }
    static void commit(ui_window_t* w, u32 view_id, const char* text)
    {
        ui_act_param_t param{};
        param.text = {text, true};
        ASSERT_TRUE(screen_act(w, view_id, ui_act_text_changed, &param));
    }
    // Presses the dialog's button 1 and lets the main window see it closed.
    void close(ui_window_t* w)
    {
        auto* ok = dynamic_cast<ui_button_t*>(w->find_view(1));
        ASSERT_NE(ok, nullptr);
        ok->press();
        EXPECT_FALSE(w->visible);
        run_frames(1);
    }
};

TEST_F(eobject_dialogs_shipped_t, a_value_changed_in_each_dialog_is_saved_in_the_mission)
{
    ASSERT_EQ(copy_built_data(), "");
    write_file("/missions/demo_copy.def", read_file("/missions/demo_stag.def"));
    boot({"-project", data_dir.c_str(), "-edit", "/missions/demo_copy.def"});
    run_frames(3);
    ui_window_t* main_window = ui_window_of(ui_wget("edit", "menu"));
    ASSERT_NE(main_window, nullptr);
    auto* hdl = dynamic_cast<emainhdl_t*>(main_window->get_handler());
    ASSERT_NE(hdl, nullptr);
    ASSERT_TRUE(hdl->world_built);
    const f32 at[3] = {2500.0f, 0.0f, 2500.0f};

    // An ambient hare.
    def_obj_t* ambient = hdl->new_record(7, at);
    ASSERT_NE(ambient, nullptr);
    ui_window_t* w = ui_window_of(hdl->open_props(ambient, 7));
    ASSERT_NE(w, nullptr);
    ASSERT_NE(dynamic_cast<eambienthdl_t*>(w->get_handler()), nullptr);
    EXPECT_EQ(screen_rows(w, eambienthdl_t::type_view), (std::vector<std::string>{"crow", "hare"}));
    pick(w, eambienthdl_t::type_view, "hare");
    commit(w, eambienthdl_t::name_view, "field_hare");
    close(w);

    // A high seat.
    def_obj_t* container = hdl->new_record(4, at);
    ASSERT_NE(container, nullptr);
    w = ui_window_of(hdl->open_props(container, 4));
    ASSERT_NE(w, nullptr);
    pick(w, eambienthdl_t::type_view, "high_seat");
    close(w);

    // A new trail continues the last free one, the creek, which its closing marks as bonded.
    def_obj_t* trail = hdl->new_record(5, at);
    ASSERT_NE(trail, nullptr);
    w = ui_window_of(hdl->open_props(trail, 5));
    ASSERT_NE(w, nullptr);
    ASSERT_NE(dynamic_cast<etrailhdl_t*>(w->get_handler()), nullptr);
    EXPECT_STREQ(trail->get_value("bond"), "creek");
    commit(w, etrailhdl_t::name_view, "ford");
    close(w);
    EXPECT_TRUE(hdl->mission->find("trails.creek")->get_bool("referenced", false));

    // The bow no longer offered.
    ASSERT_TRUE(screen_activate(main_window, 430));
    w = ui_window_of(game_get_bridge()->find_window("edit_dlg", "gear"));
    ASSERT_NE(w, nullptr);
    EXPECT_NE(screen_value(w, 31), "");
    pick(w, egearhdl_t::state_view, "bows");
    close(w);

    ASSERT_TRUE(hdl->save());
    const std::string ambient_name = ambient->get_name(), container_name = container->get_name(),
                      trail_name = trail->get_name();
    hdl->close_mission();
    res_lock_t file("/missions/demo_copy.def", 0xa00);
    const auto* saved = file.get<def_pool_t>();
    ASSERT_NE(saved, nullptr);
    const def_obj_t* saved_ambient = saved->find(("ambient_animals." + ambient_name).c_str());
    ASSERT_NE(saved_ambient, nullptr);
    EXPECT_STREQ(saved_ambient->get_value("type"), "hare");
    EXPECT_STREQ(saved_ambient->get_value("name"), "field_hare");
    const def_obj_t* saved_container = saved->find(("containers." + container_name).c_str());
    ASSERT_NE(saved_container, nullptr);
    EXPECT_STREQ(saved_container->get_value("type"), "high_seat");
    const def_obj_t* saved_trail = saved->find(("trails." + trail_name).c_str());
    ASSERT_NE(saved_trail, nullptr);
    EXPECT_STREQ(saved_trail->get_value("bond"), "creek");
    EXPECT_STREQ(saved_trail->get_value("name"), "ford");
    EXPECT_STREQ(saved->find("gear")->get_value("bows"), "-");
    EXPECT_STREQ(saved->find("gear")->get_value("rifles(30-06_bolt)"), "*scope_4x");
    for (const log_line_t& l : log_lines()) EXPECT_NE(l.level, msg_error) << l.text;
}

}  // namespace
