// The scope pop-up: "no scope" and then the scope records, item 0 chosen whenever it shows, the
// choice cut at 63 characters, Escape as the close button, and a pop-up closed untouched
// choosing no scope.
#include "editor/eweaponscopehdl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/screen_kit.h"
#include "testkit/ui_fixture.h"
#include "tests/data/shipped_data.h"
#include "tests/support/module_host.h"
#include "tolv/def_loader.h"
#include "ui/toolkit/toolkit.h"

namespace {

// The small layout below names only the first three classes. Each class must be registered before
// a window that uses it is opened, and this table also drives the unregistering.
const entity_reg_t scope_pop_regs[] = {tk_entity_reg<eweaponscopehdl_t>("ui.handler.edit.weaponscope_pop"),
                                       tk_entity_reg<ui_common_list_t>("ui.comp.common.list"),
                                       tk_entity_reg<ui_common_button_t>("ui.comp.common.button"),
                                       tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),
                                       tk_entity_reg<ui_common_frame_t>("ui.comp.common.frame")};

constexpr const char* scope_pop_layout =
    "entity \"ui.handler.edit.weaponscope_pop\" { }\n"
    "entity \"ui.comp.common.list\" { evalues { \"id\" : \"10\" \"area\" : \"0 300 500 200\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"area\" : \"0 100 100 80\" } }\n";

// Seven characters over the limit of 63. It lives as long as the program, so the case table can
// keep a pointer to its text.
const std::string scope_pop_long_name(70, 's');

class eweaponscope_pop_t : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        module_bind_host_for_tests();
        ASSERT_TRUE(def_loader_register());
        for (const entity_reg_t& r : scope_pop_regs) ASSERT_TRUE(entity_register(&r));
        // These are the bases that the equipment records refer to; the base is what tells a scope
        // from a rifle. The equipment file itself is left to open_pop, as its records differ from
        // test to test.
        write_file("/defs/equipment_bases.def", "weapon_base { }\nweapon_scope { }\n");
    }
    void TearDown() override
    {
        // The windows are removed while their component classes are still registered.
        ui_wremove_all();
        for (const entity_reg_t& r : scope_pop_regs) entity_unregister(&r);
        def_loader_unregister();
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }
    // The pop-up over an equipment file of the records given, shown.
    ui_window_t* open_pop(std::initializer_list<screen_def_record_t> records)
    {
        // The file is written before the window opens, so the list is filled from it. The result
        // is null if the window cannot be opened or has another handler.
        write_file("/defs/equipment.def", screen_equipment_def(records));
        ui_window_t* w = open_window(scope_pop_layout, "edit_pop", "weaponscope");
        pop = w ? dynamic_cast<eweaponscopehdl_t*>(w->get_handler()) : nullptr;
        return pop ? w : nullptr;
    }
    // A selection of row as the list reports it.
    static void select(ui_window_t* w, const char* key)
    {
        ui_act_param_t param{};
        // The item is made by hand and need not exist in the list, which is how a 70-character key
        // can be reported.
        param.item = {"", key, 0, 1};
        (void)screen_act(w, eweaponscopehdl_t::list_view, ui_act_item_selected, &param);
    }

    eweaponscopehdl_t* pop = nullptr;
};

using rows_t = std::vector<std::string>;

TEST_F(eweaponscope_pop_t, lists_no_scope_then_the_scope_records_in_file_order)
{
    // The rifle stands between the two scopes, so the expected rows show both that it is left out
    // and that file order is kept. No scope is the row with the empty key.
    ui_window_t* w = open_pop({{"scope_4x", "weapon_scope", "short = \"4x\""},
                               {"rifle", "weapon_base", "short = \"rifle\""},
                               {"sp_scope", "weapon_scope", "short = \"spotting\""}});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(screen_rows(w, eweaponscopehdl_t::list_view), (rows_t{"", "scope_4x", "sp_scope"}));
    EXPECT_EQ(screen_selected_row(w, eweaponscopehdl_t::list_view), 0);
    EXPECT_STREQ(pop->chosen(), "");
    ui_list_item_t first;
    first.mask = ui_item_pml;
    ASSERT_TRUE(dynamic_cast<ui_list_t*>(w->find_view(eweaponscopehdl_t::list_view))->get_item(0, &first));
    EXPECT_STREQ(first.pml, "@@g_wp_noscope@@");
}

TEST_F(eweaponscope_pop_t, an_equipment_file_without_scopes_offers_no_scope_only)
{
    ui_window_t* w = open_pop({{"rifle", "weapon_base", "short = \"rifle\""}});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(screen_rows(w, eweaponscopehdl_t::list_view), rows_t{""});
    ui_wremove_all();
    // With the equipment file gone altogether, a newly opened pop-up must still offer its one row.
    std::filesystem::remove(data_dir + "/defs/equipment.def");
    ui_window_t* without_file = open_window(scope_pop_layout, "edit_pop", "weaponscope");
    ASSERT_NE(without_file, nullptr);
    EXPECT_EQ(screen_rows(without_file, eweaponscopehdl_t::list_view), rows_t{""});
}

// Selection chooses, a press or an activated item closes; each showing starts from no scope.
TEST_F(eweaponscope_pop_t, the_choice_is_the_selection_read_after_hiding)
{
    ui_window_t* w = open_pop({{"sp_scope", "weapon_scope", "short = \"spotting\""}});
    ASSERT_NE(w, nullptr);
    struct case_t {
        const char* what;
        i32 close_code;   // the action that closes: 2 on the button, 24 on the list, 8 Escape
        const char* key;
        std::string chosen;
    };
    // The cases run on one window, one after another, so a choice left by one case would show in
    // the next. A null key means that nothing is selected at all, while "" selects the "no scope"
    // row.
    const case_t cases[] = {
        {"closed untouched", ui_act_activate, nullptr, ""},
        {"picked and closed", ui_act_activate, "sp_scope", "sp_scope"},
        {"double click", ui_act_item_click, "sp_scope", "sp_scope"},
        {"escape", ui_act_key_up, "sp_scope", "sp_scope"},
        {"a name over 63 characters", ui_act_activate, scope_pop_long_name.c_str(), scope_pop_long_name.substr(0, 63)},
        {"no scope picked back", ui_act_activate, "", ""},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ui_wshow(w->item, ui_show_modal));
        // Checked right after showing: the "sp_scope" chosen in the case before must be gone by
        // now.
        EXPECT_STREQ(pop->chosen(), "");
        if (c.key) select(w, c.key);
        // Selecting alone must leave the pop-up open; only the closing action below hides it.
        ASSERT_TRUE(w->visible);
        if (c.close_code == ui_act_key_up) {
            ui_act_param_t escape{};
            escape.key = {ui_key_escape, 0, 0};
            // Escape is sent as a key release on the list, with the key code in the parameter.
            EXPECT_TRUE(screen_act(w, eweaponscopehdl_t::list_view, ui_act_key_up, &escape));
        } else {
            const u32 view = c.close_code == ui_act_activate ? eweaponscopehdl_t::close_view : eweaponscopehdl_t::list_view;
            EXPECT_TRUE(screen_act(w, view, c.close_code));
        }
        EXPECT_FALSE(w->visible);
        // The choice is read after the window is hidden, so hiding must not clear it; the next
        // showing does.
        EXPECT_EQ(pop->chosen(), c.chosen);
        EXPECT_EQ(eweaponscopehdl_t::of(w->item), pop);
    }
}

// The shipped pop-up over the shipped equipment: the spotting scope of the test range is offered.
TEST_F(eweaponscope_pop_t, the_shipped_popup_offers_the_shipped_scopes)
{
    constexpr const char* folders[] = {"defs", "ui"};
    // From here the pop-up works on the shipped definitions and layout instead of scope_pop_layout
    // and a made-up equipment file.
    copy_shipped_folders(data_dir, folders);
    c_item_t* item = ui_winsert("edit_pop", "weaponscope", 2, "/ui/eweaponscope.esc", true);
    ui_window_t* w = ui_window_of(item);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(eweaponscopehdl_t::of(item), nullptr);
    // This is the full list in file order, so a scope added to the shipped equipment has to be
    // added here too.
    EXPECT_EQ(screen_rows(w, eweaponscopehdl_t::list_view), (rows_t{"", "scope_4x", "sp_scope"}));
    EXPECT_TRUE(screen_activate(w, eweaponscopehdl_t::close_view));
    EXPECT_FALSE(w->visible);
}

}  // namespace
