// The two browsing screens on windows of their views: the weapon catalogue's lists and its
// scope drop-down as the weapons change, the map database's round of public areas and its
// blanks, and the way back of both.
#include <string>
#include <vector>

#include "module/module.h"
#include "testkit/screen_kit.h"
#include "testkit/ui_fixture.h"
#include "tests/support/module_host.h"
#include "ui/menus/menus.h"

namespace {

// Records the back button's way: which windows are shown.
const entity_reg_t browser_regs[] = {tk_entity_reg<mweaponhdl_t>("ui.handler.menu.weapon"),
                                     tk_entity_reg<mmapdbhdl_t>("ui.handler.menu.mapdb"),
                                     tk_entity_reg<basehdl_t>("ui.test.browser_other"),
                                     tk_entity_reg<ui_common_list_t>("ui.comp.common.list"),
                                     tk_entity_reg<ui_common_dropdown_t>("ui.comp.common.dropdown"),
                                     tk_entity_reg<ui_common_button_t>("ui.comp.common.button"),
                                     tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),
                                     tk_entity_reg<ui_text_t>("ui.comp.text")};

// Base of the tests below: it registers the window classes, writes the equipment files and inserts
// the two windows that the screens go back to. A test then opens a screen with open_weapons() or
// open_mapdb(), and one for the map database writes its own /defs/game.def first.
class browser_window_t : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        module_bind_host_for_tests();
        // Registration goes by address, and TearDown passes the same addresses, so the array has
        // to be static rather than local. A failed registration ends SetUp at once.
        for (const entity_reg_t& r : browser_regs) ASSERT_TRUE(entity_register(&r));
        // "scoped = true" stands only in rifle_base, which makes rifle_a and prototype the scoped
        // weapons and the bow the unscoped one. The scope and item bases do not derive from
        // weapon_base, which keeps their entries out of the weapon list.
        write_file("/defs/equipment_bases.def", "weapon_base { }\n"
                                                "rifle_base : weapon_base { scoped = true }\n"
                                                "bow_base : weapon_base { }\n"
                                                "weapon_scope { }\n"
                                                "eqitem_base { }\n");
        // Scopes and an item stand between the weapons on purpose, so a list row is not a file
        // position: the bow is the fourth entry but weapon row 1, and scope_8x is the sixth entry
        // but row 2 of the scope list, after the blank row and scope_4x. New entries shift the
        // rows the tests use.
        write_file("/defs/equipment.def",
                   screen_equipment_def({
                       {"rifle_a", "rifle_base", "public = true\nicon = \"ra.png\"\nshort = \"Rifle A\"\nlong = \"Rifle A long\"\ndesc = \"A rifle\""},
                       {"scope_4x", "weapon_scope", "short = \"4x\""},
                       {"binoculars", "eqitem_base", "short = \"Binoculars\""},
                       {"bow", "bow_base", "public = true\nicon = \"bw.png\"\nshort = \"Bow\"\nlong = \"Long bow\"\ndesc = \"A bow\""},
                       {"prototype", "rifle_base", "public = false\nicon = \"pt.png\"\nshort = \"Proto\"\nlong = \"Proto long\""},
                       {"scope_8x", "weapon_scope", "short = \"8x\""},
                   }));
        // The windows the back button leads to.
        ASSERT_NE(open_window("entity \"ui.test.browser_other\" { }\n", "menu", "main"), nullptr);
        // Reached only in the case with mode 3; the other cases go back to "menu"/"main".
        ASSERT_NE(open_window("entity \"ui.test.browser_other\" { }\n", "edit", "menu"), nullptr);
    }
    void TearDown() override
    {
        // Windows go before their classes are unregistered, because their handlers and views are
        // objects of those classes.
        ui_wremove_all();
        for (const entity_reg_t& r : browser_regs) entity_unregister(&r);
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }

    // The ids are those the handler looks up, so they must match the mweapon_ constants. List 41
    // is nested inside drop-down 40 and holds the scope rows; the tests reach it both by its id
    // and through the drop-down's get_list().
    ui_window_t* open_weapons()
    {
        return open_window(
            "entity \"ui.handler.menu.weapon\" { }\n"
            "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"area\" : \"40 200 90 50\" } }\n"
            "entity \"ui.comp.common.list\" { evalues { \"id\" : \"10\" \"area\" : \"40 300 690 300\" } }\n"
            "entity \"ui.comp.common.text\" { evalues { \"id\" : \"20\" \"area\" : \"400 900 690 400\" } }\n"
            "entity \"ui.comp.common.text\" { evalues { \"id\" : \"30\" \"area\" : \"400 900 720 690\" } }\n"
            "entity \"ui.comp.common.dropdown\" { evalues { \"id\" : \"40\" \"area\" : \"400 600 390 360\" }\n"
            "  entity \"ui.comp.common.list\" { evalues { \"id\" : \"41\" \"area\" : \"400 600 360 200\" } } }\n"
            "entity \"ui.comp.common.text\" { evalues { \"id\" : \"50\" \"area\" : \"620 900 390 200\" } }\n",
            "menu", "weapon");
    }
    // Views 100 to 103 are the four pictures. The last is a plain "ui.comp.text", unlike the other
    // three, so its picture is checked as markup in "text" and not as a material path.
    ui_window_t* open_mapdb()
    {
        return open_window(
            "entity \"ui.handler.menu.mapdb\" { }\n"
            "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"area\" : \"40 200 90 50\" } }\n"
            "entity \"ui.comp.common.button\" { evalues { \"id\" : \"10\" \"area\" : \"240 400 90 50\" } }\n"
            "entity \"ui.comp.common.button\" { evalues { \"id\" : \"20\" \"area\" : \"440 600 90 50\" } }\n"
            "entity \"ui.comp.common.text\" { evalues { \"id\" : \"50\" \"area\" : \"40 500 600 300\" } }\n"
            "entity \"ui.comp.common.text\" { evalues { \"id\" : \"60\" \"area\" : \"40 500 700 650\" } }\n"
            "entity \"ui.comp.common.text\" { evalues { \"id\" : \"100\" \"area\" : \"520 760 700 500\" } }\n"
            "entity \"ui.comp.common.text\" { evalues { \"id\" : \"101\" \"area\" : \"780 1020 700 500\" } }\n"
            "entity \"ui.comp.common.text\" { evalues { \"id\" : \"102\" \"area\" : \"520 760 480 280\" } }\n"
            "entity \"ui.comp.text\" { evalues { \"id\" : \"103\" \"area\" : \"780 1020 480 280\" } }\n",
            "menu", "mapdb");
    }
};

// ---- Weapon catalogue -------------------------------------------------------------------------

struct weapon_screen_t {
    ui_window_t* window;
    // This and the next pointer are borrowed from the window and are null if the view is absent or
    // of another class, so tests assert both before use.
    ui_list_t* weapons;
    ui_dropdown_t* scopes;

    // Reads the label of row 0, the entry that stands for no scope and whose wording changes with
    // the weapon. The mask has to name the pml before the call. The text is copied into the
    // returned string while the local item still exists.
    std::string first_scope_entry() const
    {
        ui_list_item_t item;
        item.mask = ui_item_pml;
        return scopes->get_list()->get_item(0, &item) ? item.pml : "(none)";
    }
    // Gives the selected row's text, which is the scope's equipment name and not its label:
    // "scope_8x", not "8x". An empty result means the no-scope row is selected, while "(none)"
    // means that no row is.
    std::string chosen_scope() const
    {
        ui_list_item_t item;
        return scopes->get_selected_item(&item) ? item.text : "(none)";
    }
};

weapon_screen_t weapon_screen(ui_window_t* window)
{
    return {window, dynamic_cast<ui_list_t*>(window->find_view(mweapon_list_view)),
            dynamic_cast<ui_dropdown_t*>(window->find_view(mweapon_scope_view))};
}

// Every weapon (hidden ones too) and every scope is listed; the first weapon is shown.
TEST_F(browser_window_t, the_catalogue_lists_all_weapons_and_scopes_and_shows_the_first)
{
    ui_window_t* window = open_weapons();
    ASSERT_NE(window, nullptr);
    frames(1);
    const weapon_screen_t s = weapon_screen(window);
    ASSERT_TRUE(s.weapons && s.scopes && s.scopes->get_list());
    // The prototype is listed although its "public" is false; the scopes and the binoculars are
    // left out.
    EXPECT_EQ(screen_rows(window, mweapon_list_view), (std::vector<std::string>{"rifle_a", "bow", "prototype"}));
    // The empty first row is the choice of no scope, so the scopes themselves start at row 1.
    EXPECT_EQ(screen_rows(window, 41), (std::vector<std::string>{"", "scope_4x", "scope_8x"}));
    ui_list_item_t row;
    row.mask = ui_item_pml;
    ASSERT_TRUE(s.weapons->get_item(1, &row));
    EXPECT_STREQ(row.pml, "bw.png|Bow| ");
    // The test has selected nothing so far: the screen picks row 0 itself, and the texts below
    // follow from that.
    EXPECT_EQ(screen_selected_row(window, mweapon_list_view), 0);
    EXPECT_EQ(screen_value(window, mweapon_long_view), "Rifle A long");
    EXPECT_EQ(screen_value(window, mweapon_desc_view), "A rifle");
    EXPECT_EQ(s.first_scope_entry(), "@@g_wp_noscope@@");
    EXPECT_TRUE(screen_active(window, mweapon_scope_view));
}

// The player's way through the weapons: a scope chosen stays while the weapons are scoped; an
// unscoped one shows the notice, takes the scope off and closes the drop-down.
TEST_F(browser_window_t, an_unscoped_weapon_closes_the_drop_down_and_a_scoped_one_keeps_its_scope)
{
    ui_window_t* window = open_weapons();
    ASSERT_NE(window, nullptr);
    frames(1);
    const weapon_screen_t s = weapon_screen(window);
    ASSERT_TRUE(s.weapons && s.scopes && s.scopes->get_list());
    // The list opens on rifle_a, a scoped weapon, so a scope can be chosen before the first step.
    ASSERT_TRUE(s.scopes->get_list()->select_item(2, true));   // the player picks 8x
    EXPECT_EQ(s.chosen_scope(), "scope_8x");

    struct step_t {
        i32 weapon_row;
        const char* long_name;
        const char* first_entry;
        // An empty string expects the no-scope row to be selected, not a list without a selection.
        const char* scope;
        bool open;
    };
    // The steps share one window, so their order matters: each starts from what the last one left.
    // The 8x survives the change to the prototype, the bow clears it, and rifle_a at the end shows
    // no scope because the earlier choice is not brought back.
    const step_t steps[] = {
        {2, "Proto long", "@@g_wp_noscope@@", "scope_8x", true},   // scoped: the choice stays
        {1, "Long bow", "@@g_wp_nascope@@", "", false},            // unscoped
        {1, "Long bow", "@@g_wp_nascope@@", "", false},            // again: nothing comes back
        {0, "Rifle A long", "@@g_wp_noscope@@", "", true},         // scoped again, without a scope
    };
    for (const step_t& step : steps) {
        SCOPED_TRACE(step.long_name);
        ASSERT_TRUE(s.weapons->select_item(step.weapon_row, true));
        frames(1);   // the drop-down lays itself out again
        EXPECT_EQ(screen_value(window, mweapon_long_view), step.long_name);
        EXPECT_EQ(s.first_scope_entry(), step.first_entry);
        EXPECT_EQ(s.chosen_scope(), step.scope);
        EXPECT_EQ(screen_active(window, mweapon_scope_view), step.open);
    }
}

// ---- Map database -----------------------------------------------------------------------------

const char* two_public_areas = "map_areas {\n"
                               "  first { public = true name = \"First\" desc = \"Woods\"\n"
                               "          img00 = \"/a0.mat\" img01 = \"/a1.mat\" img02 = \"/a2.mat\" img03 = \"/a3.mat\" }\n"
                               "  hidden { public = false name = \"Hidden\" desc = \"Secret\" }\n"
                               "  second { public = true name = \"Second\" desc = \"Marsh\" img00 = \"/b0.mat\" }\n"
                               "}\n";

struct area_shown_t {
    const char* name;
    const char* desc;
    const char* picture0;
    const char* picture1;
};

// Compares the two texts and the first two pictures; views 102 and 103 are left to the callers. It
// uses EXPECT, so one call reports every mismatch, and the window must not be null.
void expect_area(ui_window_t* window, const area_shown_t& a)
{
    EXPECT_EQ(screen_value(window, mmapdb_name_view), a.name);
    EXPECT_EQ(screen_value(window, mmapdb_desc_view), a.desc);
    EXPECT_EQ(screen_value(window, 100), a.picture0);
    EXPECT_EQ(screen_value(window, 101), a.picture1);
}

// Public areas only, in file order; previous and next go round.
TEST_F(browser_window_t, the_map_database_goes_round_the_public_areas)
{
    // Written before the window opens, because the first area is expected on the screen straight
    // after opening.
    write_file("/defs/game.def", two_public_areas);
    ui_window_t* window = open_mapdb();
    ASSERT_NE(window, nullptr);
    const area_shown_t first{"First", "Woods", "/a0.mat", "/a1.mat"};
    // This area has only img00, so its second picture must be empty: neither /a1.mat left over
    // from the first area nor the white material of the blank screen.
    const area_shown_t second{"Second", "Marsh", "/b0.mat", ""};
    expect_area(window, first);
    // The size in the markup equals that of the view's area: 1020 - 780 = 240 wide and 480 - 280 =
    // 200 high.
    EXPECT_EQ(screen_value(window, 103, "text"), "<img src=/a3.mat width=240 height=200>");
    struct step_t {
        u32 button;
        area_shown_t shown;
    };
    // From First, next skips the hidden area to Second, and next again wraps to First; previous
    // then wraps back to Second and returns to First. Each step relies on the area the one before
    // it left.
    const step_t steps[] = {{mmapdb_next_view, second}, {mmapdb_next_view, first}, {mmapdb_previous_view, second},
                            {mmapdb_previous_view, first}};
    for (const step_t& step : steps) {
        SCOPED_TRACE(step.shown.name);
        EXPECT_TRUE(screen_activate(window, step.button));
        expect_area(window, step.shown);
    }
}

// Without a public area (or without the file) the screen is blank and white, and the buttons
// change nothing.
TEST_F(browser_window_t, without_a_public_area_the_map_database_is_blank_and_white)
{
    // The empty entry has to come first, since the file written for the other one would still be
    // there on a later turn.
    for (const char* game_def : {"", "map_areas { hidden { public = false name = \"Hidden\" } }\n"}) {
        SCOPED_TRACE(game_def);
        if (game_def[0]) write_file("/defs/game.def", game_def);   // first without the file
        ui_window_t* window = open_mapdb();
        ASSERT_NE(window, nullptr);
        // 0 stands for no press and checks the screen as it opened; the two buttons are then
        // pressed on the same window.
        for (u32 button : {0u, mmapdb_next_view, mmapdb_previous_view}) {
            if (button) { EXPECT_TRUE(screen_activate(window, button)); }
            // The blank description is a single space, while the blank name is an empty string.
            expect_area(window, {"", " ", "/materials/ui/white.mat", "/materials/ui/white.mat"});
            EXPECT_EQ(screen_value(window, 102), "/materials/ui/white.mat");
        }
        // Both turns use the same group and name, so the first window goes before the second is
        // opened on the new file.
        ASSERT_TRUE(ui_wremove(window->item));
    }
}

// Back, or Escape, leads to the main menu; in the editor's world to the editor's window, the
// screen hiding itself.
TEST_F(browser_window_t, back_leads_to_the_main_menu_or_to_the_editor)
{
    write_file("/defs/game.def", two_public_areas);
    struct case_t {
        i32 mode;
        bool escape;
        const char* group;
        const char* name;
    };
    // Mode 3 is the editor's world and expects "edit"/"menu"; mode 1 is tried with both the button
    // and Escape, and expects "menu"/"main".
    const case_t cases[] = {{1, false, "menu", "main"}, {1, true, "menu", "main"}, {3, true, "edit", "menu"}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.escape ? " escape" : " back"));
        // Made anew for each case and declared ahead of the screens, so it exists while both are
        // opened, left and removed.
        screen_bridge_t bridge(c.mode);
        // The braced list opens both screens before the body first runs, so the map database is
        // already open while the catalogue is tested.
        for (ui_window_t* screen : {open_weapons(), open_mapdb()}) {
            ASSERT_NE(screen, nullptr);
            // The screen is shown and the target hidden beforehand, so that the two visibility
            // checks at the end can only pass if going back changed both.
            ASSERT_TRUE(ui_wshow(screen->item, 0));
            (void)ui_whide(ui_wget(c.group, c.name));
            if (c.escape) {
                // Escape goes straight to the handler as a key-up on the root view, with the rest
                // of the parameter zeroed; the other branch goes through the back button, whose id
                // both screens share.
                ui_act_param_t param{};
                param.key.key = ui_key_escape;
                EXPECT_TRUE(screen->get_handler()->handle(screen->root, ui_act_key_up, &param));
            } else {
                EXPECT_TRUE(screen_activate(screen, mbrowser_back_view));
            }
            EXPECT_TRUE(ui_window_of(ui_wget(c.group, c.name))->visible);
            EXPECT_FALSE(screen->visible);
            ASSERT_TRUE(ui_wremove(screen->item));
        }
    }
}

}  // namespace
