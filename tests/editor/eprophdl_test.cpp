// The property dialog base as the editor's main window uses it: one window per kind of object,
// found again on the next open and bound anew; hiding unbinds, so a late change writes nothing;
// hints go to the main window's hint line.
#include "editor/eprophdl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "editor/emainhdl.h"
#include "module/module.h"
#include "testkit/screen_kit.h"
#include "testkit/ui_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr u32 eprop_name_view = 20;   // the test dialog's input: action 2 writes its name

// A dialog of the kind the editor derives: it writes its one key into the bound object at once.
class eprop_test_dialog_t : public eprophdl_t {
public:
    i32 shows = 0;              // on_wshow calls
    bool bound_on_show = false; // an object was bound when it was last shown

    void on_wshow() override
    {
        ui_handler_t::on_wshow();
        ++shows;
        bound_on_show = bound != nullptr;
    }
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override
    {
        const bool handled = basehdl_t::handle(view, code, param);
        if (view && view->id == eprop_name_view && code == ui_act_activate) {
            if (bound) (void)bound->set_value("name", "changed");
            return true;
        }
        return handled;
    }
};

const entity_reg_t eprop_regs[] = {tk_entity_reg<emainhdl_t>("ui.handler.edit.main"),
                                   tk_entity_reg<eprop_test_dialog_t>("ui.handler.edit.test_prop"),
                                   tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),
                                   tk_entity_reg<ui_common_button_t>("ui.comp.common.button")};

constexpr const char* eprop_dialog_layout =
    "entity \"ui.handler.edit.test_prop\" { }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"20\" \"area\" : \"0 100 100 80\" } }\n";

class eprophdl_dialogs_t : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        module_bind_host_for_tests();
        for (const entity_reg_t& r : eprop_regs) ASSERT_TRUE(entity_register(&r));
        for (const char* layout : {"/ui/eanimal.esc", "/ui/escriptpoint.esc", "/ui/eplayerstart.esc", "/ui/econtainer.esc",
                                   "/ui/etrail.esc", "/ui/echpoint.esc", "/ui/eambient.esc"})
            write_file(layout, eprop_dialog_layout);
        bridge = std::make_unique<screen_bridge_t>(3);
        ASSERT_NE(bridge->bridge, nullptr);
        main_window = open_window("entity \"ui.handler.edit.main\" { }\n"
                                  "entity \"ui.comp.common.text\" { evalues { \"id\" : \"5\" \"area\" : \"0 100 700 600\" } }\n"
                                  "entity \"ui.comp.common.text\" { evalues { \"id\" : \"999\" \"area\" : \"0 900 40 10\" } }\n",
                                  "edit", "menu");
        ASSERT_NE(main_window, nullptr);
        main = dynamic_cast<emainhdl_t*>(main_window->get_handler());
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(objects.read_from("animal00 { name = \"a\" } animal01 { name = \"b\" } point00 { name = \"p\" }", -1,
                                      "mission.def"));
    }
    void TearDown() override
    {
        ui_wremove_all();
        bridge.reset();
        for (const entity_reg_t& r : eprop_regs) entity_unregister(&r);
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }
    static eprop_test_dialog_t* dialog_of(c_item_t* window)
    {
        const ui_window_t* w = ui_window_of(window);
        return w ? dynamic_cast<eprop_test_dialog_t*>(w->get_handler()) : nullptr;
    }

    std::unique_ptr<screen_bridge_t> bridge;
    ui_window_t* main_window = nullptr;
    emainhdl_t* main = nullptr;
    def_pool_t objects;
};

TEST_F(eprophdl_dialogs_t, one_window_per_kind_is_reused_and_bound_anew)
{
    def_obj_t* first = objects.find("animal00");
    def_obj_t* second = objects.find("animal01");
    c_item_t* opened = main->open_props(first, 0);
    ASSERT_NE(opened, nullptr);
    eprop_test_dialog_t* dialog = dialog_of(opened);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->bound, first);
    EXPECT_EQ(dialog->owner, main_window->handler);
    EXPECT_TRUE(dialog->bound_on_show);   // a new window reads its object when it shows
    EXPECT_TRUE(ui_window_of(opened)->visible);
    EXPECT_EQ(ui_window_of(opened)->show_flags, 0u);
    EXPECT_STREQ(ui_window_of(opened)->group, "edit_dlg");
    EXPECT_STREQ(ui_window_of(opened)->name, "animal_props");
    EXPECT_FALSE(screen_shown(main_window, 5));
    EXPECT_EQ(main->open_kind, 0);
    EXPECT_EQ(main->open_dialog, opened);

    // The second open of the kind, still shown, finds the same window and shows it again.
    const i32 shows = dialog->shows;
    EXPECT_EQ(main->open_props(second, 0), opened);
    EXPECT_EQ(dialog->bound, second);
    EXPECT_EQ(dialog->shows, shows + 1);
    EXPECT_TRUE(dialog->bound_on_show);
    EXPECT_EQ(bridge->bridge->find_window("edit_dlg", "animal_props"), opened);

    // Another kind has its own window, shown modal.
    c_item_t* point = main->open_props(objects.find("point00"), 1);
    ASSERT_NE(point, nullptr);
    EXPECT_NE(point, opened);
    EXPECT_STREQ(ui_window_of(point)->name, "scriptpoint_props");
    EXPECT_EQ(ui_window_of(point)->show_flags, ui_show_modal);
    EXPECT_EQ(main->open_kind, 1);
    (void)ui_whide(point);
    EXPECT_EQ(main->open_props(objects.find("point00"), 1), point);
}

TEST_F(eprophdl_dialogs_t, a_hidden_dialog_writes_nothing)
{
    def_obj_t* animal = objects.find("animal00");
    c_item_t* opened = main->open_props(animal, 0);
    ASSERT_NE(opened, nullptr);
    ui_window_t* window = ui_window_of(opened);
    ASSERT_TRUE(screen_activate(window, eprop_name_view));
    EXPECT_STREQ(animal->get_value("name"), "changed");
    ASSERT_TRUE(animal->set_value("name", "a"));

    ASSERT_TRUE(ui_whide(opened));
    const eprop_test_dialog_t* dialog = dialog_of(opened);
    EXPECT_EQ(dialog->bound, nullptr);
    EXPECT_EQ(dialog->owner, nullptr);
    ASSERT_TRUE(screen_activate(window, eprop_name_view));   // a late change event
    EXPECT_STREQ(animal->get_value("name"), "a");
}

TEST_F(eprophdl_dialogs_t, hints_reach_the_main_window_only_while_bound)
{
    c_item_t* opened = main->open_props(objects.find("animal00"), 0);
    ASSERT_NE(opened, nullptr);
    eprop_test_dialog_t* dialog = dialog_of(opened);
    dialog->show_hint("Species of the animal");
    EXPECT_EQ(screen_value(main_window, basehdl_hint_view), "Species of the animal");
    ASSERT_TRUE(ui_whide(opened));
    dialog->show_hint("dropped");
    EXPECT_EQ(screen_value(main_window, basehdl_hint_view), "Species of the animal");
}

TEST_F(eprophdl_dialogs_t, unknown_kinds_and_missing_objects_open_nothing)
{
    for (const i32 kind : {3, 8, -1}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(main->open_props(objects.find("animal00"), kind), nullptr);
        EXPECT_EQ(log_count(msg_error, "[emainhdl_t::open_props] no property dialog for kind " + std::to_string(kind)), 1);
    }
    EXPECT_EQ(main->open_props(nullptr, 1), nullptr);
    EXPECT_EQ(log_count_containing(msg_error, "[emainhdl_t::open_props] scriptpoint_props without an object"), 1);
    EXPECT_EQ(bridge->bridge->find_window("edit_dlg", nullptr), nullptr);
    EXPECT_TRUE(screen_shown(main_window, 5));
    EXPECT_EQ(main->open_kind, -1);
}

// A layout that cannot be read, or whose handler is no property dialog, opens nothing and leaves
// the editor usable.
TEST_F(eprophdl_dialogs_t, a_layout_without_a_property_dialog_opens_nothing)
{
    std::filesystem::remove(data_dir + "/ui/echpoint.esc");
    write_file("/ui/etrail.esc", "entity \"ui.handler.edit.main\" { }\n");
    for (const i32 kind : {6, 5}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(main->open_props(objects.find("point00"), kind), nullptr);
        EXPECT_TRUE(screen_shown(main_window, 5));
        EXPECT_EQ(main->open_kind, -1);
        EXPECT_EQ(main->open_dialog, nullptr);
    }
    EXPECT_EQ(log_count_containing(msg_error, "[emainhdl_t::open_props] /ui/etrail.esc gives no property dialog"), 1);
    const ui_window_t* trail = ui_window_of(bridge->bridge->find_window("edit_dlg", "trail_props"));
    ASSERT_NE(trail, nullptr);
    EXPECT_FALSE(trail->visible);
    EXPECT_EQ(bridge->bridge->find_window("edit_dlg", "checkpoint_props"), nullptr);
}

// The game definitions are taken with the window and given back with it.
TEST_F(eprophdl_dialogs_t, game_definitions_live_with_the_window)
{
    const auto game_def_refs = [] {
        host_cache_view_t rows[256];
        const i32 n = host_cache_items(rows, 256);
        for (i32 i = 0; i < n && i < 256; ++i)
            if (std::string(rows[i].name) == "/defs/game.def") return rows[i].refs;
        return 0;
    };
    const i32 before = game_def_refs();   // the main window's own
    c_item_t* opened = main->open_props(objects.find("animal00"), 0);
    ASSERT_NE(opened, nullptr);
    EXPECT_NE(dialog_of(opened)->game_defs, nullptr);
    EXPECT_EQ(game_def_refs(), before + 1);
    ASSERT_TRUE(bridge->bridge->remove_window(opened));
    ui_wremove_all();   // the main window goes too, with the reference of the dialog it opened
    EXPECT_EQ(game_def_refs(), 0);
}

}  // namespace
