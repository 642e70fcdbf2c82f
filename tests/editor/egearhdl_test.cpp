// The gear dialog on a small equipment file: each change written into the section at once and
// nothing after hiding; the preselection limit with and without the second weapon slot; a
// category switched off taking its record keys and its mounted scopes along; the state texts;
// the summary counts and a summary format that does not fit them; the scope pop-up's choice.
#include "editor/egearhdl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/eweaponscopehdl.h"
#include "module/module.h"
#include "testkit/screen_kit.h"
#include "testkit/ui_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/def_loader.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "ui/toolkit/toolkit.h"

namespace {

const entity_reg_t gear_regs[] = {tk_entity_reg<egearhdl_t>("ui.handler.edit.gear_prop"),
                                  tk_entity_reg<eweaponscopehdl_t>("ui.handler.edit.weaponscope_pop"),
                                  tk_entity_reg<ui_common_list_t>("ui.comp.common.list"),
                                  tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),
                                  tk_entity_reg<ui_common_button_t>("ui.comp.common.button")};

constexpr const char* gear_layout =
    "entity \"ui.handler.edit.gear_prop\" { }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"10\" \"area\" : \"0 100 700 680\" \"button_type\" : \"check\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"21\" \"area\" : \"100 200 700 680\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"22\" \"area\" : \"200 300 700 680\" } }\n"
    "entity \"ui.comp.common.list\" { evalues { \"id\" : \"100\" \"area\" : \"0 200 660 300\" \"item_height\" : \"20\" } }\n"
    "entity \"ui.comp.common.list\" { evalues { \"id\" : \"110\" \"area\" : \"200 300 660 300\" \"item_height\" : \"20\" } }\n"
    "entity \"ui.comp.common.list\" { evalues { \"id\" : \"210\" \"area\" : \"300 700 660 300\" \"item_height\" : \"20\" } }\n"
    "entity \"ui.comp.common.text\" { evalues { \"id\" : \"31\" \"area\" : \"0 700 280 260\" } }\n"
    "entity \"ui.comp.common.text\" { evalues { \"id\" : \"32\" \"area\" : \"0 700 250 230\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"area\" : \"0 100 200 180\" } }\n";

constexpr const char* gear_scope_layout =
    "entity \"ui.handler.edit.weaponscope_pop\" { }\n"
    "entity \"ui.comp.common.list\" { evalues { \"id\" : \"10\" \"area\" : \"0 300 500 200\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"area\" : \"0 100 100 80\" } }\n";

// Weapons: three public rifles (two scoped), one that is not public, a bow and a scope; items: a
// call and a map. The category "lures" has no records and, in the sections below, no key.
std::string gear_game_def(const char* weapons_summary)
{
    return std::string("gear_categories {\n"
                       "    weapons { slots = 1 class00 = \"weapon_base\" class01 = \"weapon_scope\" available = \"") +
           weapons_summary +
           "\" summary_view = 31\n"
           "        rifles { name = \"Rifles\" } bows { name = \"Bows\" } scopes { name = \"Scopes\" } lures { } }\n"
           "    eqitems { slots = 8 class00 = \"eqitem_base\" available = \"%d items, %d preselected\" summary_view = 32\n"
           "        calls { name = \"Calls\" } misc { name = \"Misc\" } }\n"
           "}\n";
}

class egear_dialog_t : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        module_bind_host_for_tests();
        ASSERT_TRUE(def_loader_register());
        for (const entity_reg_t& r : gear_regs) ASSERT_TRUE(entity_register(&r));
        bridge = std::make_unique<screen_bridge_t>(3);
        ASSERT_NE(bridge->bridge, nullptr);
        write_file("/defs/equipment_bases.def", "weapon_base { }\nweapon_scope { }\neqitem_base { }\n");
        write_file("/defs/equipment.def",
                   screen_equipment_def({{"rifle_a", "weapon_base", "short = \"A\" category = \"rifles\" public = true scoped = true"},
                                         {"rifle_b", "weapon_base", "short = \"B\" category = \"rifles\" public = true scoped = true"},
                                         {"rifle_c", "weapon_base", "short = \"C\" category = \"rifles\" public = true"},
                                         {"old_rifle", "weapon_base", "short = \"old\" category = \"rifles\""},
                                         {"bow", "weapon_base", "short = \"bow\" category = \"bows\" public = true"},
                                         {"scope_x", "weapon_scope", "short = \"4x\" category = \"scopes\" public = true"},
                                         {"call", "eqitem_base", "short = \"call\" category = \"calls\" public = true"},
                                         {"map", "eqitem_base", "short = \"map\" category = \"misc\" public = true"}}));
        write_file("/defs/game.def", gear_game_def("%d weapons, %d preselected"));
        write_file("/ui/eweaponscope.esc", gear_scope_layout);
    }
    void TearDown() override
    {
        ui_wremove_all();
        bridge.reset();
        for (const entity_reg_t& r : gear_regs) entity_unregister(&r);
        def_loader_unregister();
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }

public:
    // The dialog shown on a mission whose gear section is given, as the main window opens it.
    def_obj_t* show(const char* section)
    {
        mission.clear();
        if (!mission.read_from((std::string("gear { ") + section + " }\n").c_str(), -1, "mission.def")) return nullptr;
        if (!w) {
            w = open_window(gear_layout, "edit_dlg", "gear");
            if (!w) return nullptr;
            (void)ui_whide(w->item);
            dialog = dynamic_cast<egearhdl_t*>(w->get_handler());
            if (!dialog) return nullptr;
        }
        if (w->visible) (void)ui_whide(w->item);
        def_obj_t* gear = mission.find("gear");
        dialog->bind(gear, nullptr);
        return ui_wshow(w->item, ui_show_modal) ? gear : nullptr;
    }
    // Selects a row of a list by its key, as a click does.
    void select(u32 view_id, const char* key)
    {
        auto* list = dynamic_cast<ui_list_t*>(w->find_view(view_id));
        ASSERT_NE(list, nullptr);
        ui_list_key_t wanted{key, false, ui_item_text};
        const i32 row = list->find_item(&wanted, 0);
        ASSERT_GE(row, 0) << key;
        ASSERT_TRUE(list->select_item(row, true));
    }
    // The second mouse button released over a record's row, as the list passes it on.
    void right_click(const char* record)
    {
        const auto* list = dynamic_cast<ui_list_t*>(w->find_view(egearhdl_t::record_view));
        ASSERT_NE(list, nullptr);
        ui_list_key_t wanted{record, false, ui_item_text};
        const i32 row = list->find_item(&wanted, 0);
        ASSERT_GE(row, 0) << record;
        ui_act_param_t param{};
        param.mouse = {ui_mouse_second, 0, 0.0f, 0.0f, row};
        (void)screen_act(w, egearhdl_t::record_view, ui_act_mouse_up, &param);
    }
    void press(u32 view_id)
    {
        auto* button = dynamic_cast<ui_button_t*>(w->find_view(view_id));
        ASSERT_NE(button, nullptr);
        button->press();
    }
    // The mark-up of a list's rows.
    std::vector<std::string> shown(u32 view_id) const
    {
        std::vector<std::string> rows;
        const auto* list = dynamic_cast<const ui_list_t*>(w->find_view(view_id));
        for (u32 i = 0; list && i < list->item_count(); ++i) {
            ui_list_item_t item;
            item.mask = ui_item_pml;
            if (list->get_item(i, &item)) rows.emplace_back(item.pml);
        }
        return rows;
    }
    static std::string value(const def_obj_t* gear, const char* key)
    {
        const char* v = gear->get_value(key);
        return v ? v : "<missing>";
    }
    static std::string text_of(const def_obj_t* gear)
    {
        std::string text;
        for (const def_key_t& k : gear->keys) text += std::string(k.name.c_str()) + "=" + k.value.c_str() + ";";
        return text;
    }

    std::unique_ptr<screen_bridge_t> bridge;
    def_pool_t mission;
    ui_window_t* w = nullptr;
    egearhdl_t* dialog = nullptr;
};

using rows_t = std::vector<std::string>;

TEST_F(egear_dialog_t, each_change_is_written_at_once_and_nothing_after_hiding)
{
    def_obj_t* gear = show("rifles = \"*\" \"rifles(rifle_a)\" = \"+\" bows = \"+\"");
    ASSERT_NE(gear, nullptr);
    struct row_t {
        const char* what;
        void (*act)(egear_dialog_t*);
        const char* key;
        const char* value;
        const char* other_key;     // a second key the change writes, or null
        const char* other_value;
    };
    const row_t rows[] = {
        {"rifles shown", [](egear_dialog_t* t) { t->select(egearhdl_t::category_view, "rifles"); }, "rifles", "*", nullptr,
         nullptr},
        {"second slot checked", [](egear_dialog_t* t) { t->press(egearhdl_t::secondary_view); }, "secondary_slot", "true",
         nullptr, nullptr},
        {"record clicked", [](egear_dialog_t* t) { t->select(egearhdl_t::record_view, "rifle_a"); }, "rifles(rifle_a)", "-",
         nullptr, nullptr},
        {"record clicked again", [](egear_dialog_t* t) { t->select(egearhdl_t::record_view, "rifle_a"); }, "rifles(rifle_a)",
         "+", nullptr, nullptr},
        {"record right-clicked", [](egear_dialog_t* t) { t->right_click("rifle_b"); }, "rifles(rifle_b)", "*", nullptr,
         nullptr},
        {"category switched off", [](egear_dialog_t* t) { t->select(egearhdl_t::state_view, "bows"); }, "bows", "-", nullptr,
         nullptr},
        {"category switched on", [](egear_dialog_t* t) { t->select(egearhdl_t::state_view, "bows"); }, "bows", "+", nullptr,
         nullptr},
        {"a record of a whole category",
         [](egear_dialog_t* t) {
             t->select(egearhdl_t::category_view, "bows");
             t->select(egearhdl_t::record_view, "bow");
         },
         "bows(bow)", "-", "bows", "*"},
        {"second slot unchecked", [](egear_dialog_t* t) { t->press(egearhdl_t::secondary_view); }, "secondary_slot", "false",
         nullptr, nullptr},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.what);
        r.act(this);
        EXPECT_EQ(value(gear, r.key), r.value);
        if (r.other_key) { EXPECT_EQ(value(gear, r.other_key), r.other_value); }
    }
    press(egearhdl_t::ok_view);
    EXPECT_FALSE(w->visible);
    EXPECT_EQ(dialog->bound, nullptr);
    const std::string before = text_of(gear);
    for (const row_t& r : rows) r.act(this);
    EXPECT_EQ(text_of(gear), before);
}

// Slots 1: a second preselection gives the first back; the second slot makes room for two, and
// switched off gives the first in list order back.
TEST_F(egear_dialog_t, preselections_are_limited_by_the_slots)
{
    struct case_t {
        const char* what;
        const char* secondary;
        const char* a;
        const char* b;
    };
    const case_t cases[] = {{"one slot", "false", "+", "*"}, {"a second slot", "true", "*", "*"}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        def_obj_t* gear = show((std::string("rifles = \"*\" \"rifles(rifle_a)\" = \"+\" \"rifles(rifle_b)\" = \"+\" "
                                            "secondary_slot = ") +
                                c.secondary)
                                   .c_str());
        ASSERT_NE(gear, nullptr);
        right_click("rifle_a");
        EXPECT_EQ(value(gear, "rifles(rifle_a)"), "*");
        right_click("rifle_b");
        EXPECT_EQ(value(gear, "rifles(rifle_a)"), c.a);
        EXPECT_EQ(value(gear, "rifles(rifle_b)"), c.b);
    }
    press(egearhdl_t::secondary_view);   // off again
    def_obj_t* gear = mission.find("gear");
    EXPECT_EQ(value(gear, "secondary_slot"), "false");
    EXPECT_EQ(value(gear, "rifles(rifle_a)"), "+");
    EXPECT_EQ(value(gear, "rifles(rifle_b)"), "*");
    EXPECT_EQ(shown(egearhdl_t::record_view),
              (rows_t{"A|@@e_gr_available@@| ", "B|@@e_gr_preselected@@| ", "C|@@e_gr_na@@| "}));
}

// Switching a category off forgets its per-record choices, listed or not, and a weapon that
// carried one of its records as scope keeps its preselection without it.
TEST_F(egear_dialog_t, a_category_switched_off_takes_its_keys_and_scopes_along)
{
    struct case_t {
        const char* what;
        const char* section;
        const char* category;
        std::vector<const char*> gone;
        std::vector<std::pair<const char*, const char*>> kept;
    };
    const case_t cases[] = {
        {"per-item rifles", "rifles = \"*\" \"rifles(rifle_a)\" = \"+\" \"rifles(old_rifle)\" = \"-\" bows = \"+\"", "rifles",
         {"rifles(rifle_a)", "rifles(old_rifle)"}, {{"rifles", "-"}, {"bows", "+"}}},
        {"scopes", "rifles = \"*\" \"rifles(rifle_a)\" = \"*scope_x\" \"rifles(rifle_b)\" = \"*\" scopes = \"*\" "
                   "\"scopes(scope_x)\" = \"+\"",
         "scopes", {"scopes(scope_x)"}, {{"scopes", "-"}, {"rifles(rifle_a)", "*"}, {"rifles(rifle_b)", "*"}}},
        {"a category without key is switched on", "rifles = \"+\"", "lures", {}, {{"lures", "+"}, {"rifles", "+"}}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        def_obj_t* gear = show(c.section);
        ASSERT_NE(gear, nullptr);
        select(egearhdl_t::state_view, c.category);
        for (const char* key : c.gone) EXPECT_EQ(value(gear, key), "<missing>") << key;
        for (const auto& [key, v] : c.kept) EXPECT_EQ(value(gear, key), v) << key;
    }
}

// Category states: '+' all, '*' per item, anything else (a missing key too) not available. Rows
// of a per-item category show each record's own state, a preselected weapon with its scope.
TEST_F(egear_dialog_t, states_of_categories_and_records)
{
    def_obj_t* gear = show("rifles = \"*\" \"rifles(rifle_a)\" = \"*scope_x\" \"rifles(rifle_b)\" = \"+\" "
                           "\"rifles(rifle_c)\" = \"-\" bows = \"+\" scopes = \"no\"");
    ASSERT_NE(gear, nullptr);
    EXPECT_EQ(dialog->group_slots, 1);
    EXPECT_EQ(shown(egearhdl_t::category_view), (rows_t{"Rifles", "Bows", "Scopes", "lures"}));
    EXPECT_EQ(shown(egearhdl_t::state_view), (rows_t{"@@e_gr_peritem@@", "@@e_gr_all@@", "@@e_gr_na@@", "@@e_gr_na@@"}));
    EXPECT_EQ(shown(egearhdl_t::record_view),
              (rows_t{"A|/@@e_gr_preselected@@|<color value=@@ui_clr_nbtn@@>4x", "B|@@e_gr_available@@| ",
                      "C|@@e_gr_na@@| "}));
    select(egearhdl_t::category_view, "bows");
    EXPECT_EQ(shown(egearhdl_t::record_view), rows_t{"bow|@@e_gr_available@@| "});
    select(egearhdl_t::category_view, "scopes");
    EXPECT_EQ(shown(egearhdl_t::record_view), rows_t{"4x|@@e_gr_na@@| "});

    press(egearhdl_t::eqitems_view);
    EXPECT_EQ(dialog->group_slots, 8);
    EXPECT_EQ(shown(egearhdl_t::category_view), (rows_t{"Calls", "Misc"}));
    EXPECT_EQ(shown(egearhdl_t::state_view), (rows_t{"@@e_gr_na@@", "@@e_gr_na@@"}));
    EXPECT_EQ(shown(egearhdl_t::record_view), rows_t{"call|@@e_gr_na@@| "});
}

// Available: the category '+', or '*' with the record '+' or '*'; preselected: both '*'. Records
// that are not public count as well.
TEST_F(egear_dialog_t, the_summary_counts_every_group)
{
    def_obj_t* gear = show("rifles = \"*\" \"rifles(rifle_a)\" = \"*scope_x\" \"rifles(rifle_b)\" = \"+\" "
                           "\"rifles(rifle_c)\" = \"-\" \"rifles(old_rifle)\" = \"+\" bows = \"+\" \"bows(bow)\" = \"*\" "
                           "scopes = \"+\" calls = \"*\" \"calls(call)\" = \"*\" misc = \"-\"");
    ASSERT_NE(gear, nullptr);
    EXPECT_EQ(screen_value(w, 31), "5 weapons, 1 preselected");
    EXPECT_EQ(screen_value(w, 32), "1 items, 1 preselected");
    select(egearhdl_t::record_view, "rifle_b");
    EXPECT_EQ(screen_value(w, 31), "4 weapons, 1 preselected");
}

// The summary format is data: one that asks for text instead of the two counts is shown as it
// stands.
TEST_F(egear_dialog_t, a_summary_format_asking_for_text_prints_as_text)
{
    write_file("/defs/game.def", gear_game_def("%s weapons %s"));
    ASSERT_NE(show("rifles = \"+\""), nullptr);
    EXPECT_EQ(screen_value(w, 31), "%s weapons %s");
    EXPECT_EQ(screen_value(w, 32), "0 items, 0 preselected");
}

// With scopes open, a scoped weapon asks the scope pop-up; its choice, read once it is hidden,
// becomes the weapon's value and the pop-up goes.
TEST_F(egear_dialog_t, a_scoped_weapon_takes_the_scope_chosen_in_the_popup)
{
    struct case_t {
        const char* what;
        const char* pick;   // the pop-up's item, or null for none
        const char* value;
    };
    const case_t cases[] = {{"a scope", "scope_x", "*scope_x"}, {"no scope", nullptr, "*"}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        def_obj_t* gear = show("rifles = \"*\" scopes = \"+\"");
        ASSERT_NE(gear, nullptr);
        right_click("rifle_a");
        ui_window_t* pop = ui_window_of(bridge->bridge->find_window("edit_pop", "weaponscope"));
        ASSERT_NE(pop, nullptr);
        EXPECT_TRUE(pop->visible);
        EXPECT_EQ(value(gear, "rifles(rifle_a)"), "<missing>");
        if (c.pick) {
            auto* list = dynamic_cast<ui_list_t*>(pop->find_view(eweaponscopehdl_t::list_view));
            ASSERT_NE(list, nullptr);
            ASSERT_TRUE(list->select_item(1, true));
        }
        ASSERT_TRUE(screen_activate(pop, eweaponscopehdl_t::close_view));
        dialog->handler();
        EXPECT_EQ(value(gear, "rifles(rifle_a)"), c.value);
        EXPECT_EQ(bridge->bridge->find_window("edit_pop", "weaponscope"), nullptr);
        EXPECT_EQ(dialog->scope_pop, nullptr);
    }
    // Closed scopes: no pop-up, the weapon is preselected at once.
    def_obj_t* gear = show("rifles = \"*\" scopes = \"-\"");
    ASSERT_NE(gear, nullptr);
    right_click("rifle_b");
    EXPECT_EQ(bridge->bridge->find_window("edit_pop", "weaponscope"), nullptr);
    EXPECT_EQ(value(gear, "rifles(rifle_b)"), "*");
}

TEST_F(egear_dialog_t, a_missing_group_is_reported)
{
    write_file("/defs/game.def", "species { }\n");
    ASSERT_NE(show("rifles = \"+\""), nullptr);
    EXPECT_EQ(log_count_containing(msg_error, "cannot find gear_categories.weapons"), 1);
    EXPECT_TRUE(shown(egearhdl_t::category_view).empty());
}

// ---- Memory -----------------------------------------------------------------------------------

class egear_memory_t : public host_fixture_t {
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

// The engine moves an entity's memory and calls mem_move: the group's records must then find
// their bases through the pool at the new place, not through the old one, which is gone.
TEST_F(egear_memory_t, a_moved_dialog_keeps_its_group_records)
{
    def_pool_t equipment;
    ASSERT_TRUE(equipment.read_from("weapon_base { scoped = true }\nrifle : weapon_base { category = \"rifles\" }\n", -1,
                                    "equipment.def"));
    std::vector<unsigned char> old_place(sizeof(egearhdl_t) + alignof(egearhdl_t));
    std::vector<unsigned char> new_place(sizeof(egearhdl_t) + alignof(egearhdl_t));
    auto aligned = [](std::vector<unsigned char>& block) {
        const auto at = reinterpret_cast<uintptr_t>(block.data());
        return reinterpret_cast<unsigned char*>((at + alignof(egearhdl_t) - 1) & ~(uintptr_t{alignof(egearhdl_t)} - 1));
    };
    unsigned char* from = aligned(old_place);
    unsigned char* to = aligned(new_place);
    auto* first = new (from) egearhdl_t();
    ASSERT_EQ(equipment.list_by_class("weapon_base", &first->group_records), 1);
    std::memcpy(to, from, sizeof(egearhdl_t));
    auto* moved = reinterpret_cast<egearhdl_t*>(to);
    (void)moved->mem_move(to - from);
    old_place.assign(old_place.size(), 0xcd);   // the old place holds nothing of it any more
    old_place.clear();
    old_place.shrink_to_fit();
    const def_obj_t* rifle = moved->group_records.get(0);
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(rifle->parent, &moved->group_records);
    EXPECT_FALSE(rifle->get_bool("public", false));   // a key no base has: the whole chain is searched
    EXPECT_TRUE(rifle->get_bool("scoped", false));
    moved->~egearhdl_t();
}

}  // namespace
